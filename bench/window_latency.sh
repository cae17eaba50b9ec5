#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The delay from a key press to the picture in tavo's window: starts a
# virtual X display (Xvfb), tavo on it with the latency probe cartridge
# (roms/latency_probe.asm: the whole screen white while a key is down) and
# the sound on SDL's dummy driver unless SDL_AUDIODRIVER says otherwise,
# then build/bench/window_latency presses and times the key.
#
#   bench/window_latency.sh [trials] [tavo options...]
#
# BUILD names the build directory (build by default); TAVO another tavo to
# time (with its system ROMs beside it), e.g. one built before a change.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
program=${TAVO:-$build/tavo}
trials=${1:-50}
[ $# -gt 0 ] && shift
for f in "$program" "$build/bench/window_latency" "$build/roms/latency_probe.rom"; do
  [ -e "$f" ] || { echo "Missing $f: build first (cmake --build build)"; exit 1; }
done
for p in Xvfb xdotool; do
  command -v $p >/dev/null || { echo "$p is not installed (scripts/install-deps.sh)"; exit 1; }
done

display=":$((300 + $$ % 600))"
work=$(mktemp -d)
xvfb=0 tavo=0
cleanup() {
  [ "$tavo" -gt 0 ] && kill "$tavo" 2>/dev/null && wait "$tavo" 2>/dev/null
  [ "$xvfb" -gt 0 ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.txt" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

export DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
echo "Xvfb $display, SDL_AUDIODRIVER=$SDL_AUDIODRIVER, load: $(cut -d' ' -f1-3 /proc/loadavg)"
(cd "$work" && exec "$program" "$@" "$build/roms/latency_probe.rom" >"$work/tavo.txt" 2>&1) &
tavo=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tavo' | head -1) ||
  { echo "No tavo window appeared; tavo said:"; cat "$work/tavo.txt"; exit 1; }
"$build/bench/window_latency" "$window" "$trials" || { echo "tavo said:"; cat "$work/tavo.txt"; exit 1; }
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
