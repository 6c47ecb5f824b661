#!/usr/bin/env bash
# THE GATES, THE RIVER and the MIDI gate shape editor in the real window under real X input, on the
# first factory rig: a double-click on a socket, a dig, the LOOKAHEAD dragged to its end, the gate
# menu by ctrl-click, the shape editor in its own call-out window, and quitting with it open.
# Positions are canvas units of that rig's layout. With VESK_SHOTS_DIR set, PNGs are written there.
# Usage: pages_run.sh <vesk-host> <built vst3 folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/common.sh"

x_input_run

home=$(make_home pages with-products)
dir=$(settings_dir "$home")

cat >"$work/drive.sh" <<'DRIVE'
exe=$1 out=$2 shots=$3
HOME="$HOME" VESK_WINDOW_CHECK=1 "$exe" >"$out.out" 2>"$out.err" &
pid=$!
for _ in $(seq 1 600); do
  grep -q '^VESK WINDOW' "$out.out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { echo "the window ended before it showed"; exit 1; }
  sleep 0.1
done
read -r ox oy <<<"$(sed -n 's/^VESK WINDOW.*bounds \(-\?[0-9]*\) \(-\?[0-9]*\) .*/\1 \2/p' "$out.out" | head -n 1)"
sleep 1
main=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
[ -n "$main" ] && xdotool windowfocus --sync "$main"

at() { xdotool mousemove $((ox + $1)) $((oy + $2)); sleep 0.25; }
tab() { at $((18 + 150 * $1 + 71)) 79; xdotool click 1; sleep 0.6; }
shot() { [ -n "$shots" ] && { sleep 0.4; import -window root "$shots/$1.png"; }; }
drag() {   # x1 y1 x2 y2, in steps, the button held throughout
  at "$1" "$2"; xdotool mousedown 1; sleep 0.1
  for f in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((ox + $1 + ($3 - $1) * f / 10)) $((oy + $2 + ($4 - $2) * f / 10)); sleep 0.08
  done
  sleep 0.7   # several ticks of the page while the hand holds
  xdotool mouseup 1; sleep 0.6
}

tab 1
shot gates
at 194 270; xdotool click --repeat 2 --delay 90 1; sleep 0.6      # TORVEL > NIMRA: its default amount
at 438 246; xdotool click 1; sleep 0.6                              # EVERY MIDI IN > TORVEL: dug
tab 2
shot river
drag 980 416 1175 416                                               # LOOKAHEAD past its right end
tab 1
at 438 246; xdotool keydown ctrl click 1 keyup ctrl; sleep 0.8      # the gate menu by ctrl-click
shot gate-menu
xdotool key Down; sleep 0.2; xdotool key Down; sleep 0.2; xdotool key Return; sleep 1   # SHAPE IT

box=""
for w in $(xdotool search --pid "$pid" 2>/dev/null); do
  eval "$(xdotool getwindowgeometry --shell "$w")"
  if [ "$WIDTH" -eq 420 ] && [ "$HEIGHT" -eq 368 ]; then box=$w; bx=$X; by=$Y; fi
done
[ -n "$box" ] || { echo "no call-out window of the shape editor"; kill -KILL "$pid"; exit 1; }
echo "CALLOUT $bx $by"
shot shape-editor
ex=$((bx + 20)) ey=$((by + 20))                                     # the editor inside the box's border
xdotool mousemove $((ex + 245)) $((ey + 274)); sleep 0.2; xdotool click 1; sleep 0.5     # OCTAVE ABOVE
tx=$((ex + 124 + 122))                                              # TRANSPOSE at 0: the middle of its bar
xdotool mousemove "$tx" $((ey + 35 + 4 * 28 + 11)); sleep 0.2; xdotool mousedown 1
for f in 1 2 3 4 5 6; do xdotool mousemove $((tx + 5 * f)) $((ey + 35 + 4 * 28 + 11)); sleep 0.1; done
xdotool mouseup 1; sleep 0.5
shot shape-edited

kill -TERM "$pid"                                                   # quit with the editor open
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { echo "still running 30 s after SIGTERM"; kill -KILL "$pid"; exit 1; }
wait "$pid"
DRIVE

HOME="$home" timeout 150 xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/drive.sh" "$host_exe" "$work/pages" "$shots" \
  >"$work/drive.log" 2>&1
code=$?
cat "$work/drive.log"
[ "$code" -eq 0 ] || fail "the run with the shape editor open did not quit cleanly (exit code $code)"

rig="$dir/last.zanjara"
[ -f "$rig" ] || fail "no autosave"
attr() { sed -n "s/.*$1=\"\([^\"]*\)\".*/\1/p" <<<"$2"; }
midi=$(tr '\n' ' ' <"$rig" | grep -o '<GATE [^>]*kind="midi"[^>]*>' | grep 'src="midiin:all"' | head -n 1)
[ -n "$midi" ] || fail "no MIDI gate dug from EVERY MIDI IN: $(cat "$rig")"
[ "$(attr octUp "$midi")" = 1 ] || fail "OCTAVE ABOVE not stored: $midi"
t=$(attr transpose "$midi")
[ -n "$t" ] && [ "$t" -gt 0 ] || fail "the TRANSPOSE drag did not land: $midi"
[ "$(tr '\n' ' ' <"$rig" | grep -o 'lookahead="[^"]*"')" = 'lookahead="200.0"' ] \
  || fail "LOOKAHEAD did not reach 200 ms: $(grep -o 'lookahead="[^"]*"' "$rig")"
# TORVEL > NIMRA comes at 0.35; its double-click default is 0.5 (two clicks toggle it there and back).
grep -q 'amount="0.35"' "$rig" && fail "the double-click left the factory amount"
grep -q 'amount="0.5"' "$rig" || fail "the double-click did not give the field-to-field default"
[ -n "$shots" ] && echo "screenshots in $shots"
echo "PASS"
