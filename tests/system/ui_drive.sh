#!/usr/bin/env bash
# Runs inside one Xvfb: starts the window, plays actions with real X input, quits by SIGTERM.
# Positions are canvas units, taken from the VESK_UI_CHECK line of the header keys.
# Usage: ui_drive.sh <vesk-host> <home> <out prefix> ACTION...
#   tab N | popup KEY (ctrl-click) | rpopup KEY (right button) | click KEY | wheel KEY (one step up)
#   | key KEYS | type TEXT | wait SECONDS | shot FILE
#   | dialog TITLE (a window of that title is up within 5 s, else the run fails)
#   | indialog X Y (a click at pixels X Y of the last dialog, e.g. into its file name box)
#   | focus main (the keyboard back to the main window, as a window manager gives it when a dialog closes)
#   drag KEY DY (press on the key, move DY pixels down in steps, release)
#   KEY is one of thanks rig tempo play rec skin midi undo save random reset history
#   anywhere, in canvas units: move X Y | clickat X Y | rclickat X Y | popupat X Y | dragat X1 Y1 X2 Y2
#   | holdat X1 Y1 X2 Y2 (as dragat, but the button stays down: the quit comes mid-drag)
set -u
exe=$1 home=$2 out=$3
shift 3
HOME="$home" VESK_WINDOW_CHECK=1 VESK_UI_CHECK=1 "$exe" >"$out.out" 2>"$out.err" &
pid=$!
for _ in $(seq 1 600); do
  grep -q '^VESK UI KEYS' "$out.out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { echo "the window ended before it showed"; exit 1; }
  sleep 0.1
done
grep -q '^VESK UI KEYS' "$out.out" || { echo "no window after 60 s"; kill -KILL "$pid"; exit 1; }
read -r ox oy <<<"$(sed -n 's/^VESK WINDOW.*bounds \(-\?[0-9]*\) \(-\?[0-9]*\) .*/\1 \2/p' "$out.out" | head -n 1)"
keys=$(grep '^VESK UI KEYS' "$out.out")

# No window manager: the window gets the keyboard only when focused by hand.
sleep 1
wid=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
[ -n "$wid" ] && xdotool windowfocus --sync "$wid"

# centre KEY: the screen point in the middle of a header key.
centre() {
  read -r x y w h <<<"$(sed -n "s/.*  $1 \([0-9]*\) \([0-9]*\) \([0-9]*\) \([0-9]*\).*/\1 \2 \3 \4/p" <<<"$keys")"
  echo $((ox + x + w / 2)) $((oy + y + h / 2))
}
move() { xdotool mousemove "$1" "$2"; sleep 0.2; }
point() { move $((ox + $1)) $((oy + $2)); }

while [ $# -gt 0 ]; do
  case $1 in
    tab) move $((ox + 18 + 150 * $2 + 71)) $((oy + 79)); xdotool click 1; sleep 0.5; shift 2;;
    click) move $(centre "$2"); xdotool click 1; sleep 0.6; shift 2;;
    popup) move $(centre "$2"); xdotool keydown ctrl click 1 keyup ctrl; sleep 0.8; shift 2;;
    rpopup) move $(centre "$2"); xdotool click 3; sleep 0.8; shift 2;;
    key) xdotool key "$2"; sleep 0.4; shift 2;;
    type) xdotool type --delay 40 "$2"; sleep 0.4; shift 2;;
    dialog) seen=""
            for _ in $(seq 1 50); do
              seen=$(xdotool search --name "^$2\$" 2>/dev/null | head -n 1)
              [ -n "$seen" ] && break
              sleep 0.1
            done
            [ -n "$seen" ] || { echo "no window \"$2\" is up"; kill -KILL "$pid"; exit 1; }
            eval "$(xdotool getwindowgeometry --shell "$seen")"
            dx=$X dy=$Y
            shift 2;;
    focus) [ -n "$wid" ] && xdotool windowfocus --sync "$wid"; sleep 0.3; shift 2;;
    indialog) move $((dx + $2)) $((dy + $3)); xdotool click 1; sleep 0.4; shift 3;;
    wheel) move $(centre "$2"); xdotool click 4; sleep 0.4; shift 2;;
    wait) sleep "$2"; shift 2;;
    drag) read -r x y <<<"$(centre "$2")"; move "$x" "$y"; xdotool mousedown 1; sleep 0.1
          for f in 1 2 3 4 5 6 7 8; do xdotool mousemove "$x" $((y + $3 * f / 8)); sleep 0.05; done
          xdotool mouseup 1; sleep 0.4; shift 3;;
    move) point "$2" "$3"; sleep 0.4; shift 3;;
    clickat) point "$2" "$3"; xdotool click 1; sleep 0.6; shift 3;;
    rclickat) point "$2" "$3"; xdotool click 3; sleep 0.8; shift 3;;
    popupat) point "$2" "$3"; xdotool keydown ctrl click 1 keyup ctrl; sleep 0.8; shift 3;;
    dragat|holdat) point "$2" "$3"; xdotool mousedown 1; sleep 0.1
            for f in 1 2 3 4 5 6 7 8; do xdotool mousemove $((ox + $2 + ($4 - $2) * f / 8)) $((oy + $3 + ($5 - $3) * f / 8)); sleep 0.05; done
            [ "$1" = dragat ] && xdotool mouseup 1; sleep 0.6; shift 5;;
    shot) sleep 0.5; import -window root "$2" || echo "no screenshot $2"; shift 2;;
    *) echo "unknown action $1"; kill -KILL "$pid"; exit 1;;
  esac
done

kill -TERM "$pid"
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { echo "still running 30 s after SIGTERM"; kill -KILL "$pid"; exit 1; }
wait "$pid"
