#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz programs with clang (ASan + UBSan + libFuzzer) in build-fuzz
# and runs each for the given number of seconds (default 60):
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Targets: cartridge options disk tape environment machine state replay dos
# (default: all).
# A finding stops its target and is kept in build-fuzz/findings/TARGET/; the
# corpus grows in build-fuzz/corpus/TARGET, seeded from tests/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(cartridge options disk tape environment machine state replay dos)

scripts/install-deps.sh fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/tavo-fuzz-}"

status=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t findings=build-fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  seeds=(tests/fuzz/corpus/$t)
  [ -d tests/fuzz/regressions/$t ] && seeds+=(tests/fuzz/regressions/$t)
  echo "== $t: $seconds s"
  if ! build-fuzz/tests/fuzz/tavo-fuzz-$t "$corpus" "${seeds[@]}" -max_total_time="$seconds" \
      -timeout=20 -rss_limit_mb=2048 -max_len=200000 -print_final_stats=1 \
      -artifact_prefix="$findings/" 2> "build-fuzz/$t.log"; then
    echo "finding: see build-fuzz/$t.log and $findings/"
    status=1
  fi
  grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' "build-fuzz/$t.log" || true
  grep -E 'cov: [0-9]+' "build-fuzz/$t.log" | tail -1 || true
done
exit $status
