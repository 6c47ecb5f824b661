#!/usr/bin/env bash
# The real window with a large rig: starts BUILD/vesk-host under Xvfb in a private HOME holding the
# stand-in products and a generated rig as its autosave, lets the window settle, then prints its
# memory, the seconds from SIGTERM to the end of the process, and whether the autosave holds the rig.
#   bench/quit-bench.sh BUILD [FIELDS] [GATES] [SETTLE SECONDS]     (200 fields, 20000 gates, 10 s)
# FIELDS 0 with GATES N: N fields of a product this computer lacks, no gates (the memory of a rig's size).
set -u
build=$(cd "${1:?usage: quit-bench.sh BUILD [FIELDS] [GATES] [SETTLE]}" && pwd)
fields=${2:-200} gates=${3:-20000} settle=${4:-10}
for t in xvfb-run; do command -v $t >/dev/null || { echo "needs $t"; exit 2; }; done

work=$(mktemp -d "${TMPDIR:-/tmp}/vesk-quit-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
home="$work/home"; dir="$home/.config/Quarnwick/VESK ZANJARA"
mkdir -p "$home/.vst3" "$dir"
cp -R "$build"/vst3/*.vst3 "$home/.vst3/"

if [ "$fields" -eq 0 ]; then
  fields=$gates gates=0
  { echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<RIG name="MISSING" tempo="120" follow="" version="1"><FIELDS>'
    for ((i = 0; i < fields; i++)); do
      printf '<FIELD uid="%010x" product="VESK ABSENT" format="VST3" kind="INSTRUMENT" on="1" level="1"/>\n' "$i"
    done
    echo '</FIELDS><GATES/><PORTS/><LEARN/></RIG>'; } >"$dir/last.zanjara"
else
  "$build/bench/vesk-render-bench" --write "$fields" "$gates" "$dir/last.zanjara" || { echo "could not write the rig"; exit 1; }
fi
echo "rig: $fields fields, $(grep -o '<GATE ' "$dir/last.zanjara" | wc -l) gates, $(du -k "$dir/last.zanjara" | cut -f1) kB"

# No JACK server by this name, and none started on demand: the window opens no audio device.
export JACK_DEFAULT_SERVER="vesk-none-$$" JACK_NO_START_SERVER=1
start=$(date +%s.%N)
HOME="$home" VESK_WINDOW_CHECK=1 xvfb-run -a -s "-screen 0 1280x800x24" \
  sh -c 'echo $$ > "$0"; exec "$@"' "$work/pid" "$build/vesk-host" >"$work/out" 2>"$work/err" &
runner=$!
for _ in $(seq 1 100); do [ -s "$work/pid" ] && break; sleep 0.1; done
pid=$(cat "$work/pid")
for _ in $(seq 1 6000); do
  grep -q '^VESK WINDOW' "$work/out" && break
  kill -0 "$pid" 2>/dev/null || { echo "the window ended before it showed"; cat "$work/err"; exit 1; }
  sleep 0.1
done
shown=$(date +%s.%N)
sleep "$settle"
rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status") peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")

sigterm=$(date +%s.%N)
kill -TERM "$pid"
while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
ended=$(date +%s.%N)
wait "$runner"; code=$?

saved=$(grep -o '<GATE ' "$dir/last.zanjara" | wc -l)
fresh=no; [ "$(stat -c %Y "$dir/last.zanjara")" -ge "${sigterm%.*}" ] && fresh=yes
since() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
echo "window shown $(since "$start" "$shown") s after start; memory after $settle s: $((rss / 1024)) MB (peak $((peak / 1024)) MB)"
echo "SIGTERM to exit: $(since "$sigterm" "$ended") s; exit code $code; autosave written at quit: $fresh, $saved gates in it"
