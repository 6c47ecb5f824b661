#!/usr/bin/env bash
# The window run playing a factory rig in real time through a JACK dummy server: the engine must
# run blocks at the device's pace and make sound, and SIGTERM must quit with the autosave.
# Usage: jack_run.sh <vesk-host> <built vst3 folder>
set -uo pipefail
. "$(dirname "$0")/common.sh"

command -v jackd >/dev/null || { echo "SKIP: jackd is not installed"; exit $skip; }

server="vesk-test-$$-$RANDOM"
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 -C 2 -P 2 >"$work/jackd.out" 2>&1 &
jack_pid=$!
pids_to_stop+=("$jack_pid")
export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1
ready=no
for _ in $(seq 1 50); do
  if command -v jack_lsp >/dev/null; then
    jack_lsp >/dev/null 2>&1 && { ready=yes; break; }
  else
    sleep 1; ready=yes; break
  fi
  sleep 0.1
done
[ "$ready" = yes ] || fail "jackd did not come up"

home=$(make_home jack with-products)
# "play": the diagnostic also starts the transport, so the groove box of the first factory rig sounds.
VESK_AUDIO_CHECK=play start_host "$home" jack
wait_window jack
sleep 4
stop_host TERM jack
[ "$host_code" -eq 0 ] || fail "exit code $host_code after SIGTERM"

line=$(grep '^VESK AUDIO' "$work/jack.out") || fail "no VESK AUDIO line"
echo "$line"
field() { echo "$line" | sed -n "s/.*  $1 \([^ ]*\).*/\1/p"; }
[[ "$line" == *"device JACK "* ]] || fail "not played through JACK"
[ "$(field rate)" = 48000 ] || fail "rate $(field rate)"
[ "$(field block)" = 512 ] || fail "block $(field block)"

blocks=$(field blocks) callbacks=$(field callbacks) audio=$(field audio) wall=$(field wall) peak=$(field peak)
awk -v b="$blocks" -v c="$callbacks" -v a="$audio" -v w="$wall" -v p="$peak" 'BEGIN {
  bad = 0
  if (a < 3.0) { print "only " a " s of audio"; bad = 1 }
  if (w <= 0 || a / w < 0.9 || a / w > 1.1) { print "not at real-time pace: " a " s of audio in " w " s"; bad = 1 }
  if (b < c) { print "the engine ran " b " blocks for " c " callbacks"; bad = 1 }
  if (p < 0.01) { print "silent: peak " p; bad = 1 }
  exit bad }' || fail "audio check"

dir=$(settings_dir "$home")
[ -f "$dir/last.zanjara" ] || fail "no last.zanjara"
grep -q '<RIG name="AGUA PRIMERA"' "$dir/last.zanjara" || fail "the autosave is not the first factory rig"
[ -f "$dir/settings.xml" ] || fail "no settings.xml"
grep -q 'name="rigFile"' "$dir/settings.xml" || fail "settings.xml does not remember the rig file"
[ ! -e "$home/Quarnwick" ] || fail "settings written outside the settings folder"
echo "PASS"
