#!/usr/bin/env bash
# THE MIXER of the real window under real X input, on the first factory rig (TORVEL sending to the
# NIMRA return): MUTE, a learn menu by ctrl-click dismissed with Esc, scene 1 stored from the scene
# bar, a LEVEL drag undone with ctrl-Z as one step. What the window ended with is read from the
# autosave it writes at quit. Then SIGTERM while the mouse still holds TORVEL's send knob: the strip
# goes mid-drag, and the program quits cleanly with its autosave. With VESK_SHOTS_DIR set, PNGs of
# the mixer are written there.
# Usage: mixer_run.sh <vesk-host> <built vst3 folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/common.sh"

x_input_run

shot() { [ -n "$shots" ] && echo shot "$shots/$1.png"; }

# Canvas points of the first strip (the page's body starts at 26, 170): its MUTE key, its PAN
# knob, its LEVEL fader from where 0.6 sits to the top; scene key 1.
mute=(56 313) pan=(80 274) scene1=(786 79)
home=$(make_home mixer with-products)
timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" bash "$here/ui_drive.sh" "$host_exe" "$home" "$work/mixer" \
  tab 3 $(shot mixer-start) \
  clickat "${mute[@]}" \
  popupat "${pan[@]}" $(shot mixer-learn-menu) key Escape \
  clickat "${scene1[@]}" \
  dragat 65 448 65 150 $(shot mixer-dragged) \
  key ctrl+z \
  dragat 65 448 65 480 >"$work/mixer.log" 2>&1 \
  || { cat "$work/mixer.log"; fail "the run did not end cleanly"; }

rig="$(settings_dir "$home")/last.zanjara"
[ -f "$rig" ] || fail "no autosave"
torvel=$(tr '\n' ' ' <"$rig" | grep -o '<FIELD [^>]*product="VESK TORVEL"[^>]*>') || fail "no TORVEL in $(cat "$rig")"
[[ "$torvel" == *'mute="1"'* ]] || fail "MUTE did not reach the rig: $torvel"
[[ "$torvel" == *'pan="'* ]] && fail "the learn menu's popup click moved PAN: $torvel"
level=$(sed -n 's/.* level="\([0-9.]*\)".*/\1/p' <<<"$torvel")
# The first drag (to the top) was undone whole; the second one left the fader lower than at start.
awk -v l="$level" 'BEGIN { exit !(l > 0.05 && l < 0.59) }' || fail "level after undo and the second drag: $level"
tr '\n' ' ' <"$rig" | grep -q '<SCENE [^>]*slot="1"' || fail "scene 1 was not stored"

# The first strip's send knob (to NIMRA, at 0.35), pressed and turned up; the quit comes before the release.
home=$(make_home held with-products)
timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" bash "$here/ui_drive.sh" "$host_exe" "$home" "$work/held" \
  tab 3 holdat 51 233 51 200 $(shot mixer-send-held) >"$work/held.log" 2>&1
code=$?
[ "$code" -eq 0 ] || { cat "$work/held.log"; fail "SIGTERM with the send knob held ended with exit code $code"; }
rig="$(settings_dir "$home")/last.zanjara"
[ -f "$rig" ] || fail "no autosave after SIGTERM with the send knob held"
rigText=$(tr '\n' ' ' <"$rig")
nimra=$(grep -o '<FIELD [^>]*product="VESK NIMRA"[^>]*>' <<<"$rigText" | sed -n 's/.* uid="\([0-9a-f]*\)".*/\1/p')
send=$(grep -o '<GATE [^>]*>' <<<"$rigText" | grep "dst=\"field:$nimra\"")
amount=$(sed -n 's/.* amount="\([0-9.]*\)".*/\1/p' <<<"$send")
awk -v a="$amount" 'BEGIN { exit !(a > 0.36) }' || fail "the held send's turn is not in the autosave: $send"
[ -n "$shots" ] && echo "screenshots in $shots"
echo "PASS"
