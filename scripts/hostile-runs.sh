#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs tavo-headless the way an attacker or an unlucky user would, many times
# over with varied sizes, names and timings, and counts per surface the runs,
# crashes, hangs, sanitizer reports, data lost, files left behind and wrong
# answers (an exit status or a refusal that is not what it should be):
#   scripts/hostile-runs.sh [BUILD_DIR] [ROUNDS]
# BUILD_DIR defaults to build-sanitize (scripts/test-sanitizers.sh builds it),
# ROUNDS (default 20) is how often each scenario runs. Run it as root: some
# scenarios mount a small file system or run as the user nobody; as another
# user they are left out. Not part of CI: the figures go to docs/reliability.md.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}; case $build in /*) ;; *) build=$PWD/$build ;; esac
rounds=${2:-20}
bin=$build/tavo-headless
roms=$build/roms
[ -x "$bin" ] && [ -f "$roms/disk_writer.rom" ] || { echo "build $build first" >&2; exit 1; }

work=$(mktemp -d /tmp/tavo-hostile-XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/reports"
reports=$work/reports
export ASAN_OPTIONS="detect_leaks=1:exitcode=99:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=99:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp"
# Slots go here unless a scenario names its own folder: never the user's.
export XDG_DATA_HOME=$work/data

declare -A runs crashes hangs found lost left wrong
surfaces=()
surface() {
  current=$1
  surfaces+=("$1")
  runs[$1]=0 crashes[$1]=0 hangs[$1]=0 found[$1]=0 lost[$1]=0 left[$1]=0 wrong[$1]=0
}
count() { eval "$1[\$current]=\$(( \${$1[\$current]} + 1 ))"; }
lose() { count lost; echo "data lost ($current): $*" >&2; }
leave() { count left; echo "left behind ($current): $*" >&2; }
answer() { count wrong; echo "wrong answer ($current): $*" >&2; }
said() { grep -qF -- "$1" "$dir/log" || answer "no '$1'"; }
status_is() { [ "$last" -eq "$1" ] || answer "status $last instead of $1"; }

# Judges one finished run from its status (timeout's 137: a hang).
judge() {
  local status=$1
  count runs
  if [ "$status" -eq 137 ]; then count hangs; echo "hang ($current)" >&2
  elif [ "$status" -ge 128 ] || [ "$status" -eq 99 ]; then count crashes; echo "crash ($current): $status" >&2
  fi
  if [ -n "$(ls -A "$reports")" ]; then
    count found
    echo "sanitizer report ($current):" >&2
    cat "$reports"/* >&2
    rm -f "$reports"/*
  fi
  last=$status
}

# tavo-headless in $dir with TMPDIR $dir/tmp, at most LIMIT seconds.
tavo() {
  local limit=$1
  shift
  (cd "$dir" && TMPDIR=$dir/tmp timeout -s KILL "$limit" "$bin" "$@" < /dev/null > "$dir/log" 2>&1)
  judge $?
}

fresh() {
  dir=$work/run
  rm -rf "$dir"
  mkdir -p "$dir/tmp"
  chmod 777 "$dir" "$dir/tmp"
}

# Waits until a run in the background has reached its start prompt (its
# signal handlers are in place by then).
wait_prompt() { for _ in $(seq 400); do grep -q "any other key" "$1" 2> /dev/null && return; sleep 0.05; done; }

tmp_empty() { [ -z "$(ls -A "$dir/tmp")" ] || leave "$(ls "$dir/tmp")"; }
partials_gone() { ! ls "$dir"/*.tavo-* > /dev/null 2>&1 || leave "$(ls "$dir"/*.tavo-*)"; }
rnd() { echo $(( $1 + RANDOM % ($2 - $1 + 1) )); }
disk_gz() { head -c 737280 /dev/zero | tr '\0' '\345' | gzip -c > "$1"; }
# A gzip image that expands whole to a disk, written or not.
expands() { gzip -t "$1" 2> /dev/null; }

writer=$roms/disk_writer.rom
mkdir -p "$work/bombs"
for mb in 1 8 11 12 40 200; do head -c $(( mb * 1048576 )) /dev/zero | gzip -c > "$work/bombs/$mb.gz"; done
cat "$work/bombs/8.gz" "$work/bombs/8.gz" > "$work/bombs/16-in-two-members.gz"
head -c 3000 "$work/bombs/40.gz" > "$work/bombs/cut.gz"

surface "compressed images"
for i in $(seq "$rounds"); do
  fresh
  bombs=("$work"/bombs/*.gz)
  bomb=${bombs[RANDOM % ${#bombs[@]}]}
  cp "$bomb" "$dir/img.dsk.gz"
  tavo 60 --frames "$(rnd 5 250)" -diska img.dsk.gz "$writer"
  tmp_empty
  partials_gone
  case $(basename "$bomb") in
    1.gz|8.gz|11.gz) expands "$dir/img.dsk.gz" || lose "$bomb no longer expands" ;;
    *) cmp -s "$bomb" "$dir/img.dsk.gz" || lose "$bomb was changed"
       said "Cannot expand image img.dsk.gz" ;;
  esac
done

surface "output names"
for i in $(seq "$rounds"); do
  fresh
  echo "the user's own file" > "$dir/victim"
  chmod 1777 "$dir"
  for name in VDP pp out.wav snd.log print.txt shot.bmp Tavo0000.bmp; do
    if [ $((RANDOM % 3)) -eq 0 ]; then ln -s "$dir/not-there-$name" "$dir/$name"; else ln -s "$dir/victim" "$dir/$name"; fi
    chown -h nobody "$dir/$name" 2> /dev/null
  done
  tavo 60 --frames "$(rnd 30 300)" --press "$(rnd 3 20):40:$(rnd 1 5)" --press "$(rnd 3 200):42:1" \
    --wav out.wav --screenshot shot.bmp -logsnd snd.log -printer print.txt "$roms/printer_out.rom"
  [ "$(cat "$dir/victim")" = "the user's own file" ] || lose "a link was written through"
  ls "$dir"/not-there-* > /dev/null 2>&1 && lose "a dangling link's target was created"
  said "Cannot write out.wav: it is a symbolic link"
  partials_gone
done

surface "closed output"
for i in $(seq "$rounds"); do
  fresh
  disk_gz "$dir/img.dsk.gz"
  bytes=$(rnd 0 4000)
  (cd "$dir" && TMPDIR=$dir/tmp timeout -s KILL 60 bash -c \
    "'$bin' --frames $(rnd 20 2000) -verbose $(rnd 1 5) -diska img.dsk.gz '$writer' 2>&1 | head -c $bytes > /dev/null; exit \${PIPESTATUS[0]}")
  judge $?
  [ "$last" -eq 0 ] || [ "$last" -eq 3 ] || answer "status $last instead of 0 or 3"
  tmp_empty
  partials_gone
  expands "$dir/img.dsk.gz" || lose "the image no longer expands"
done

surface "killed runs"
for i in $(seq "$rounds"); do
  fresh
  disk_gz "$dir/img.dsk.gz"
  (cd "$dir" && TMPDIR=$dir/tmp exec "$bin" --frames 100000000 -diska img.dsk.gz -logsnd snd.log "$writer" \
    < /dev/null > /dev/null 2>&1) &
  pid=$!
  sleep "0.$(rnd 1 9)$(rnd 0 9)"
  kill -KILL "$pid"
  wait "$pid" 2> /dev/null
  count runs
  tavo 60 --frames 5 -diska img.dsk.gz -logsnd snd.log
  tmp_empty
  partials_gone
  expands "$dir/img.dsk.gz" || lose "the image no longer expands"
done

surface "tapes"
for i in $(seq "$rounds"); do
  fresh
  mkfifo "$dir/fifo.cas"
  truncate -s 1T "$dir/sparse.cas"
  head -c $(( $(rnd 1 4) * 1048576 )) /dev/urandom > "$dir/noise.cas"
  tapes=(/dev/zero /dev/full /dev/urandom fifo.cas sparse.cas noise.cas)
  tape=${tapes[RANDOM % ${#tapes[@]}]}
  tavo 60 --frames "$(rnd 150 400)" -tape "$tape" "$roms/cas_loader.rom"
  case $tape in /dev/*|fifo.cas) said "Cannot open tape $tape: not a regular file" ;; *) status_is 0 ;; esac
  # Stopped while it searches: it must end at once.
  (cd "$dir" && TMPDIR=$dir/tmp exec "$bin" --frames 100000000 -tape "$tape" "$roms/cas_loader.rom" \
    < /dev/null > "$dir/log" 2>&1) &
  pid=$!
  wait_prompt "$dir/log"
  sleep "$(rnd 0 1).$(rnd 0 9)"
  kill -TERM "$pid"
  ( sleep 10; kill -KILL "$pid" 2> /dev/null ) &
  watchdog=$!
  wait "$pid"
  status=$?
  kill "$watchdog" 2> /dev/null
  wait "$watchdog" 2> /dev/null
  judge "$status"   # 137: the watchdog had to kill it
  status_is 3
done

surface "configuration files"
for i in $(seq "$rounds"); do
  fresh
  echo "the user's own file" > "$dir/victim"
  mkfifo "$dir/fifo"
  cp "$roms/plain16k.rom" "$dir/game.rom"
  options=("-soundfont fifo" "-soundfont /dev/stdin" "-font fifo" "-font /dev/zero" "-printer victim"
           "-logsnd victim" "-serial victim" "-tape /dev/zero" "-diska victim" "-diskb fifo")
  : > "$dir/game.cfg"
  for k in 1 2 3 4; do echo "${options[RANDOM % ${#options[@]}]}" >> "$dir/game.cfg"; done
  tavo 60 --frames "$(rnd 20 200)" -fmpac 2 game.rom
  [ "$(cat "$dir/victim")" = "the user's own file" ] || lose "the cartridge's .cfg wrote a user's file"
  said "ignored: files are named on the command line or in tavo-dos.cfg"
  # The user's own choice of the same names: refused without waiting.
  tavo 60 --frames 50 -fmpac 2 -soundfont fifo -font fifo
done

surface "failed write-backs"
for i in $(seq "$rounds"); do
  fresh
  case $(( i % 3 )) in
    0)
      mkdir -p "$dir/full"
      (cd "$dir" && TMPDIR=$dir/tmp timeout -s KILL 60 unshare -m bash -c "
        mount --make-rprivate / && mount -t tmpfs -o size=256k tavo-full full || exit 77
        head -c 737280 /dev/zero | tr '\\0' '\\345' | gzip -c > full/img.dsk.gz
        head -c 1048576 /dev/zero > full/filler 2> /dev/null
        '$bin' --frames 250 -diska full/img.dsk.gz '$writer' < /dev/null > log 2>&1
        status=\$?
        gzip -t full/img.dsk.gz || status=98
        exit \$status")
      status=$?
      [ "$status" -eq 77 ] && continue
      [ "$status" -eq 98 ] && lose "the image on the full file system is damaged"
      judge "$status"
      ;;
    1)
      id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null || continue
      mkdir -p "$dir/locked"
      disk_gz "$dir/locked/img.dsk.gz"
      chmod 666 "$dir/locked/img.dsk.gz"
      chmod 555 "$dir/locked"
      (cd "$dir" && TMPDIR=$dir/tmp timeout -s KILL 60 setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "$bin" --frames 250 -diska locked/img.dsk.gz "$writer" < /dev/null > log 2>&1)
      judge $?
      expands "$dir/locked/img.dsk.gz" || lose "the image in the locked directory is damaged"
      chmod 755 "$dir/locked"
      ;;
    2)
      disk_gz "$dir/img.dsk.gz"
      (cd "$dir" && TMPDIR=$dir/tmp exec "$bin" --frames 100000000 -diska img.dsk.gz "$writer" \
        < /dev/null > log 2>&1) &
      pid=$!
      wait_prompt "$dir/log"
      sleep "0.$(rnd 0 9)"
      kill -TERM "$pid"
      wait "$pid"
      judge $?
      status_is 3
      expands "$dir/img.dsk.gz" || lose "the image no longer expands"
      continue
      ;;
  esac
  status_is 2
  kept=$(sed -n 's/.* is kept uncompressed in //p' "$dir/log")
  [ -n "$kept" ] && [ "$(head -c 1024 "$kept" | tail -c 512 | tr -d W | wc -c)" -eq 0 ] ||
    lose "the changed disk was not kept"
  rm -f "$kept"
done

surface "owners and links"
for i in $(seq "$rounds"); do
  fresh
  disk_gz "$dir/img.dsk.gz"
  chown nobody:nogroup "$dir/img.dsk.gz" 2> /dev/null
  chmod 640 "$dir/img.dsk.gz"
  [ $((i % 2)) -eq 0 ] && ln "$dir/img.dsk.gz" "$dir/other-link.dsk.gz"
  before=$(cat "$dir/img.dsk.gz" | md5sum)
  tavo 60 --frames 250 -diska img.dsk.gz "$writer"
  [ "$(stat -c %U:%a "$dir/img.dsk.gz")" = "$(id -un nobody 2> /dev/null || echo root):640" ] ||
    [ "$(id -u)" -ne 0 ] || lose "owner or mode not kept: $(stat -c %U:%a "$dir/img.dsk.gz")"
  [ ! -e "$dir/other-link.dsk.gz" ] || [ "$(md5sum < "$dir/other-link.dsk.gz")" = "$before" ] ||
    lose "the other hard link changed"
  expands "$dir/img.dsk.gz" || lose "the image no longer expands"
done

surface "two writers"
for i in $(seq "$rounds"); do
  fresh
  if [ $((i % 2)) -eq 0 ]; then disk_gz "$dir/img.dsk"; mv "$dir/img.dsk" "$dir/img.dsk.gz"; image=img.dsk.gz
  else head -c 737280 /dev/zero > "$dir/img.dsk"; image=img.dsk; fi
  (cd "$dir" && TMPDIR=$dir/tmp exec "$bin" --start-key none -diska "$image" < /dev/null > first.log 2>&1) &
  pid=$!
  wait_prompt "$dir/first.log"
  before=$(md5sum < "$dir/$image")
  tavo 60 --frames 250 -diska "$image" "$writer"
  said "is in use by another program: write-protected"
  [ "$(md5sum < "$dir/$image")" = "$before" ] || lose "the second writer changed the held image"
  kill -TERM "$pid"
  wait "$pid"
  judge $?
  tmp_empty
done

surface "disk selection and menu"
for i in $(seq "$rounds"); do
  fresh
  head -c 737280 /dev/zero > "$dir/one.dsk"
  # Disk 2..10 chosen before the program writes: not ready, the file stays.
  tavo 60 --frames 250 -diska one.dsk --press 3:RCTRL:4 --press "4:$(printf '%02X' "$(rnd 3 11)"):1" "$writer"
  [ "$(stat -c %s "$dir/one.dsk")" -eq 737280 ] || lose "the image grew to $(stat -c %s "$dir/one.dsk")"
  said "disk write failed"
  long=$(head -c "$(rnd 200 600)" /dev/zero | tr '\0' x)
  tavo 60 --frames 200 --menu "50:da $long\nt $long\nc $(rnd 0 99999)\nb"
  [ "${#long}" -le 252 ] || said "Line too long"
  (cd "$dir" && TMPDIR=$dir/tmp timeout -s KILL 60 "$bin" --frames 200 --press 10:RCTRL:3 --press 11:43:1 \
    < /dev/zero > "$dir/log" 2>&1)
  judge $?
done

# The states, replays and slots of the runs below: made once, in $ref.
ref=$work/ref
mkdir -p "$ref"
chmod 755 "$ref"
# Runs that make a reference file: in $ref, counted with the surface; one
# that fails leaves nothing to test with.
make_ref() {
  local saved=${dir:-}
  dir=$ref
  mkdir -p "$ref/tmp"
  tavo 120 "$@"
  dir=$saved
  [ "$last" -eq 0 ] || { echo "cannot make a reference file ($current): $*" >&2; cat "$ref/log" >&2; exit 1; }
}
not_said() { ! grep -qF -- "$1" "$dir/log" || answer "said '$1'"; }
status_in() { [ "$last" -eq "$1" ] || [ "$last" -eq "$2" ] || answer "status $last instead of $1 or $2"; }
# Every file under the run's folder but its log and TMPDIR, with its checksum.
files_of() { (cd "$dir" && find . -path ./tmp -prune -o -type f ! -name log -print0 | sort -z | xargs -0 -r md5sum); }
# Between two listings of files_of: the files made, and those changed or gone.
names() { echo "$1" | sed -n 's/^[0-9a-f]*  //p'; }
made() { comm -13 <(names "$1") <(names "$2") | tr '\n' ' '; }
altered() { comm -23 <(echo "$1" | sort) <(echo "$2" | sort) | sed 's/^[0-9a-f]*  //' | tr '\n' ' '; }
# Judges the player's folder after a replay: nothing of it changed, nothing
# added.
untouched() {
  local after
  after=$(files_of)
  [ -z "$(altered "$1" "$after")" ] || lose "$2 changed $(altered "$1" "$after")"
  [ -z "$(made "$1" "$after")" ] || leave "$2 made $(made "$1" "$after")"
}
slots=data/tavo/states
# A saved state or a replay spoilt as a download or a sender could spoil it.
spoil() {
  local from=$1 to=$2 size
  size=$(stat -c %s "$from")
  case $(( RANDOM % 9 )) in
    0) head -c "$(rnd 0 $(( size - 1 )))" "$from" > "$to" ;;
    1|2) cp "$from" "$to"
       # One byte made different; not the second byte of the zlib stream,
       # whose level bits may change without changing what it holds.
       local at byte
       at=$(rnd 0 $(( size - 1 )))
       [ "$at" -eq 33 ] && at=32
       byte=$(od -An -tu1 -j "$at" -N 1 "$from")
       printf "\\x$(printf %02x $(( (byte + $(rnd 1 255)) % 256 )))" |
         dd of="$to" bs=1 seek="$at" conv=notrunc status=none ;;
    3) head -c "$(rnd 1 4096)" /dev/urandom > "$to" ;;
    4) : > "$to" ;;
    5) cp "$roms/plain16k.rom" "$to" ;;
    6) gzip -c "$from" > "$to" ;;
    7) mkfifo "$to" ;;
    8) mkdir "$to" ;;
  esac
}
# Devices and FIFOs are named as they are; the rest spoilt.
hostile_input() {
  case $(( RANDOM % 4 )) in
    0) echo /dev/zero ;;
    1) mkfifo "$dir/fifo"; echo fifo ;;
    *) spoil "$1" "$dir/bad"; echo bad ;;
  esac
}
# The numbers of --frames and --save-state that cannot be met.
impossible_frames() {
  case $(( RANDOM % 4 )) in
    0) echo "--frames 20 --save-state 0:s.state" ;;
    1) echo "--frames 20 --save-state 4294967297:s.state" ;;
    2) echo "--frames 4294967296 --save-state 10:s.state" ;;
    3) echo "--frames 20 --save-state $(rnd 21 5000):s.state" ;;
  esac
}

# Saves that cannot be written, with the option of each tool, what comes
# before the file name in its value, and the name: a message and status 1,
# nothing partial, no link written through.
failed_writes() {
  local option=$1 prefix=$2 name=$3
  shift 3
  fresh
  echo "the user's own file" > "$dir/victim"
  case $(( RANDOM % 6 )) in
    0) ln -s victim "$dir/$name" ;;
    1) ln -s not-there "$dir/$name" ;;
    2) name=nowhere/$name ;;
    3)
      id nobody > /dev/null 2>&1 && command -v setpriv > /dev/null || return
      mkdir "$dir/locked"
      chmod 555 "$dir/locked"
      (cd "$dir" && TMPDIR=$dir/tmp timeout -s KILL 60 setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "$bin" "$@" "$option" "${prefix}locked/$name" < /dev/null > log 2>&1)
      judge $?
      status_is 1
      [ -z "$(ls -A "$dir/locked")" ] || leave "$(ls "$dir/locked")"
      return
      ;;
    4)
      mkdir -p "$dir/full"
      (cd "$dir" && TMPDIR=$dir/tmp timeout -s KILL 60 unshare -m bash -c "
        mount --make-rprivate / && mount -t tmpfs -o size=64k tavo-full full || exit 77
        head -c 1048576 /dev/zero > full/filler 2> /dev/null
        '$bin' $* $option ${prefix}full/$name < /dev/null > log 2>&1
        status=\$?
        ls -A full | grep -v '^filler$' > full-left
        exit \$status")
      local status=$?
      [ "$status" -eq 77 ] && return
      judge "$status"
      status_is 1
      [ ! -s "$dir/full-left" ] || leave "on the full disk: $(cat "$dir/full-left")"
      return
      ;;
    5)
      # No file may grow; the log goes through a pipe to a writer the limit
      # does not cover.
      (cd "$dir" && TMPDIR=$dir/tmp timeout -s KILL 60 bash -c \
        "(ulimit -f 0; exec '$bin' $* $option $prefix$name < /dev/null 2>&1) | cat > log; exit \${PIPESTATUS[0]}")
      judge $?
      status_is 1
      [ ! -e "$dir/$name" ] || leave "$name under ulimit -f 0"
      partials_gone
      return
      ;;
  esac
  tavo 60 "$@" "$option" "$prefix$name"
  status_is 1
  [ "$(cat "$dir/victim")" = "the user's own file" ] || lose "a link was written through"
  [ ! -e "$dir/not-there" ] || lose "a dangling link's target was created"
  [ ! -e "$dir/nowhere" ] || leave "the missing folder was made"
  partials_gone
}

surface "states"
make_ref --frames 12 -msx2 --save-state 10:msx2.state
cp "$roms/konami_scc.rom" "$ref/mega.rom"
make_ref --frames 12 -rom 3 "$ref/mega.rom" --save-state 10:rom3.state
for i in $(seq "$rounds"); do
  fresh
  input=$(hostile_input "$ref/msx2.state")
  tavo 30 --frames 20 --load-state "$input"
  status_is 1
  said "Cannot load the state"
  # A slot of another machine: refused, naming the difference.
  fresh
  mkdir -p "$dir/$slots"
  if [ $((i % 2)) -eq 0 ]; then
    cp "$ref/msx2.state" "$dir/$slots/msx1-1.state"
    XDG_DATA_HOME=$dir/data tavo 60 --frames 80 -msx1 --menu '50:ls 1\nb'
    said "the state is of an MSX2, this machine is an MSX1"
  else
    cp "$ref/rom3.state" "$dir/$slots/mega-1.state"
    XDG_DATA_HOME=$dir/data tavo 60 --frames 80 -rom 5 "$ref/mega.rom" --menu '50:ls 1\nb'
    said "mapper type"
  fi
  not_said "State loaded"
  failed_writes --save-state 10: s.state --frames 20
  # Frames that can never be met: refused before the run.
  fresh
  tavo 30 $(impossible_frames)
  status_is 1
  [ ! -e "$dir/s.state" ] || answer "a state was saved at a frame refused"
done

surface "replays"
# Recordings of one key stroke, of a menu line naming a file, of a slot
# saved and of many rewind steps on the largest machine.
mkdir -p "$ref/data"
head -c 737280 /dev/zero > "$ref/victim.dsk"
cp "$roms/plain16k.rom" "$ref/victim.rom"
head -c 8192 /dev/zero > "$ref/victim.cas"
make_ref --frames 30 --record keys.replay --press 5:A:2 --press 12:1E:3
menu_lines=("da victim.dsk" "db victim.dsk" "da made.dsk" "ca victim.rom" "cb victim.rom" "t victim.cas"
            "t made.cas" "s")
for k in "${!menu_lines[@]}"; do
  make_ref --frames 250 --record "menu$k.replay" --menu "3:${menu_lines[k]}\nb" "$writer"
done
XDG_DATA_HOME=$ref/data make_ref --frames 40 --record slot-menu.replay --menu '5:ss 1\nb'
XDG_DATA_HOME=$ref/data make_ref --frames 40 --record slot-keys.replay --press 5:RCTRL:3 --press 6:3F:1
# Twenty steps back on a 4 MB machine whose RAM is full (each 16 KB segment
# but the first four holds its own number): the recording must be written
# (status 0) and play. The cartridge, at 4010h: DI; LD A,4; next: OUT (0FEh),A;
# LD HL,8000h; LD (HL),A; LD DE,8001h; LD BC,3FFFh; LDIR; INC A; JR NZ,next;
# LD A,1; OUT (0FEh),A; HALT; JR -3.
{ printf 'AB\x10\x40'; head -c 12 /dev/zero
  printf '\xF3\x3E\x04\xD3\xFE\x21\x00\x80\x77\x11\x01\x80\x01\xFF\x3F\xED\xB0\x3C\x20\xEF'
  printf '\x3E\x01\xD3\xFE\x76\x18\xFD'; } > "$ref/filler.rom"
truncate -s 16384 "$ref/filler.rom"
steps=()
for k in $(seq 0 19); do steps+=(--press "$(( 1250 + 5 * k )):RCTRL:3" --press "$(( 1251 + 5 * k )):0E:1"); done
dir=$ref
tavo 600 -ram 256 -cpuspeed 1000 --rewind 60 --frames 1400 --record rewind.replay "${steps[@]}" filler.rom
status_is 0
[ "$(grep -c "Stepped back" "$ref/log")" -eq 20 ] || answer "$(grep -c "Stepped back" "$ref/log") steps back of 20"
for i in $(seq "$rounds"); do
  fresh
  input=$(hostile_input "$ref/keys.replay")
  tavo 30 --replay "$input"
  status_is 1
  said "Cannot play the replay"
  # A recorded menu line names a file: the player's own file of that name
  # is never opened for writing, none is made.
  fresh
  k=$(( RANDOM % ${#menu_lines[@]} ))
  head -c 737280 /dev/zero | tr '\0' P > "$dir/victim.dsk"
  echo "the player's own cartridge" > "$dir/victim.rom"
  echo "the player's own tape" > "$dir/victim.cas"
  before=$(files_of)
  XDG_DATA_HOME=$dir/data tavo 60 --replay "$ref/menu$k.replay" "$writer"
  status_in 0 1
  untouched "$before" "'${menu_lines[k]}' replayed"
  # A recorded slot save: the player's slots stay as they were.
  fresh
  mkdir -p "$dir/$slots"
  [ $((i % 2)) -eq 0 ] && echo "the player's own slot" > "$dir/$slots/msx2-1.state"
  before=$(files_of)
  XDG_DATA_HOME=$dir/data tavo 60 --replay "$ref/slot-$( [ $((i % 4)) -lt 2 ] && echo menu || echo keys).replay"
  status_in 0 1
  untouched "$before" "a replayed slot save"
  failed_writes --record '' r.replay --frames 20
  # Every recording Tavo writes plays (the rewind one is long: now and then).
  if [ $((i % 5)) -eq 1 ]; then
    fresh
    tavo 600 --replay "$ref/rewind.replay" "$ref/filler.rom"
    status_is 0
    not_said "Cannot"
  fi
done

surface "slots"
for i in $(seq "$rounds"); do
  fresh
  mkdir -p "$dir/$slots"
  slot=$dir/$slots/msx2-1.state
  # A FIFO or a device at the slot file or at its picture: no wait.
  case $(( RANDOM % 4 )) in
    0) mkfifo "$slot"; expect="Cannot load the state" ;;
    1) mknod "$slot" c 1 5 2> /dev/null || ln -s /dev/zero "$slot"; expect="Cannot load the state" ;;
    2) cp "$ref/msx2.state" "$slot"; mkfifo "${slot%.state}.thumb"; expect="State loaded" ;;
    3) cp "$ref/msx2.state" "$slot"; mknod "${slot%.state}.thumb" c 1 5 2> /dev/null ||
         ln -s /dev/zero "${slot%.state}.thumb"; expect="State loaded" ;;
  esac
  XDG_DATA_HOME=$dir/data tavo 30 --frames 80 -msx2 --menu '50:ls 1\nb'
  said "$expect"
  # Killed while it saves slots over and over; the next start clears up.
  fresh
  saves=()
  for k in $(seq 0 150); do saves+=(--press "$(( 5 + 4 * k )):RCTRL:2" --press "$(( 6 + 4 * k )):3F:1"); done
  (cd "$dir" && XDG_DATA_HOME=$dir/data TMPDIR=$dir/tmp exec "$bin" --frames 100000000 -ram 256 "${saves[@]}" \
    < /dev/null > "$dir/first.log" 2>&1) &
  pid=$!
  wait_prompt "$dir/first.log"
  sleep "$(rnd 0 1).$(rnd 0 9)"
  kill -KILL "$pid"
  wait "$pid" 2> /dev/null
  count runs
  XDG_DATA_HOME=$dir/data tavo 60 --frames 5 -ram 256
  ! ls "$dir/$slots"/*.tavo-* > /dev/null 2>&1 || leave "$(cd "$dir/$slots" && ls -- *.tavo-*)"
  tmp_empty
done

printf '\n| Surface | Runs | Crashes | Hangs | Sanitizer reports | Data lost | Files left | Wrong answers |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for s in "${surfaces[@]}"; do
  printf '| %s | %d | %d | %d | %d | %d | %d | %d |\n' "$s" "${runs[$s]}" "${crashes[$s]}" "${hangs[$s]}" \
    "${found[$s]}" "${lost[$s]}" "${left[$s]}" "${wrong[$s]}"
done
