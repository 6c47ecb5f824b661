#!/usr/bin/env bash
# The real window driven by real X input under Xvfb, in a private HOME: the page tabs, a popup click
# (ctrl and right button) on a learnable key arming MIDI learn through the learn menu, the credits,
# and the skin from settings.xml. What the window ended with comes from its VESK_UI_CHECK line.
# With VESK_SHOTS_DIR set, PNGs of the window in each skin are written there to look at.
# Usage: ui_run.sh <vesk-host> <built vst3 folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/common.sh"

x_input_run

learn_text='MIDI LEARN  |  PLAY / STOP  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER'

# 1. ZANJARA, the default: a tab, ctrl-click on PLAY and MIDI LEARN from its menu by keys, and
#    the tempo dragged up 40 pixels (the first factory rig plays at 112).
home=$(make_home zanjara with-products)
drive zanjara "$home" shot zanjara tab 2 popup play shot zanjara-learn-menu key Down key Return drag tempo -40
[ "$ui_line" = "VESK UI  page THE RIVER  credits hidden  learn \"play\"  status \"$learn_text\"" ] \
  || fail "after a tab and a learn: $ui_line"
grep -q '<RIG name="AGUA PRIMERA" tempo="122.0"' "$(settings_dir "$home")/last.zanjara" \
  || fail "the dragged tempo is not in the autosave: $(grep -o '<RIG [^>]*>' "$(settings_dir "$home")/last.zanjara")"

# 2. A popup click that is dismissed arms nothing; a plain click on a tab after it still works.
drive dismissed "$home" rpopup rec key Escape tab 3
[ "$ui_line" = "VESK UI  page THE MIXER  credits hidden  learn \"\"  status \"\"" ] \
  || fail "after a dismissed menu: $ui_line"

# 3. VESK from settings.xml: the right button on the tempo arms TEMPO; the credits open over all.
home=$(make_home vesk with-products)
dir=$(settings_dir "$home")
mkdir -p "$dir"
cat >"$dir/settings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="skin" val="0"/>
</PROPERTIES>
XML
drive vesk "$home" shot vesk rpopup tempo key Down key Return click thanks shot credits
[ "$ui_line" = "VESK UI  page THE DITCH  credits shown  learn \"tempo\"  status \"MIDI LEARN  |  TEMPO  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER\"" ] \
  || fail "after the tempo learn and the credits: $ui_line"
grep -q '<VALUE name="skin" val="0"/>' "$dir/settings.xml" || fail "the skin setting was lost: $(cat "$dir/settings.xml")"

state_line() { grep '^VESK UI STATE' "$work/$1.out" || fail "$1: no VESK UI STATE line at quit"; }

# 4. The transport and the take by keys: SPACE plays, REC arms for the next bar, Esc lets go of it;
#    ctrl-3 shows THE RIVER.
home=$(make_home keys with-products)
drive keys "$home" key space wait 1 click rec key Escape key ctrl+3
[ "$ui_line" = "VESK UI  page THE RIVER  credits hidden  learn \"\"  status \"REC  |  CANCELLED  (NOTHING WAS WRITTEN)\"" ] \
  || fail "after space, REC and Esc: $ui_line"
# Without an audio device the start stays asked for.
state_line keys | grep -Eq '  playing (yes  asked -1|no  asked 1)  take 0  ' || fail "space did not start the transport: $(state_line keys)"

# 5. The tempo by the wheel, undone and redone by ctrl-Z and ctrl-shift-Z; the MIDI menu learns TEMPO.
drive undo "$home" wheel tempo key ctrl+z key ctrl+shift+z click midi key Down key Return
[ "$ui_line" = "VESK UI  page THE DITCH  credits hidden  learn \"tempo\"  status \"MIDI LEARN  |  TEMPO  |  MOVE A KNOB ON YOUR CONTROLLER\"" ] \
  || fail "after the MIDI menu: $ui_line"
state_line undo | grep -q '  tempo 113.0$' || fail "the wheel's step was not redone: $(state_line undo)"

# 6. THE RIG menu makes a NEW RIG, ctrl-S saves it through the file dialog, the SKIN menu picks VESK.
drive save "$home" click rig key Down key Down key Down key Return key ctrl+s wait 1 key Return wait 1 \
  click skin key Down key Down key Return
dir=$(settings_dir "$home")
rigs="$home/Music/Quarnwick/VESK ZANJARA/Rigs"
[ -f "$rigs/NEW RIG.zanjara" ] || fail "ctrl-S wrote no rig: $(ls -R "$home/Music" 2>&1); $ui_line"
grep -q '<VALUE name="skin" val="0"/>' "$dir/settings.xml" || fail "the skin menu stored no VESK: $(cat "$dir/settings.xml")"

# 7. Started again, the rig comes back from MY RIGS.
drive reopen "$home" click rig key Down key Down key Right key Return
[ "$ui_line" = "VESK UI  page THE DITCH  credits hidden  learn \"\"  status \"RIG  |  NEW RIG  |  OPENED (UNDO TAKES IT BACK)\"" ] \
  || fail "MY RIGS did not open the saved rig: $ui_line"

# 8. The docks' own flow from the keyboard: a chip ticked by a click, then Return. RESET with CLOCK
#    ticked puts the tempo back to 120 (and the levels to 0 dB); RANDOM with LEVELS ticked then rolls
#    every level away from it. The dock's chips sit at 16, 38 in cells of 120 (RESET, at 498, 98) and
#    172 (RANDOM, at 598, 98) canvas units.
home=$(make_home docks with-products)
drive docks "$home" click reset clickat 952 148 shot reset-dock key Return \
  click random clickat 700 148 key Return shot random-dock
state_line docks | grep -q '  tempo 120.0$' || fail "Return in RESET did not reset the clock: $(state_line docks)"
levels=$(tr '\n' ' ' <"$(settings_dir "$home")/last.zanjara" | grep -o '<FIELD [^>]*>' | sed -n 's/.* level="\([0-9.]*\)".*/\1/p')
[ "$(wc -l <<<"$levels")" -eq 2 ] || fail "the autosave lacks the two fields' levels: $levels"
grep -qx '1\(\.0*\)\?' <<<"$levels" && fail "Return in RANDOM rolled no level: $levels"

# 9. The tempo field is drawn as the mouse is once its learn menu is gone, also when the menu was
#    used with a click (the menu, modal, took the mouse leaving the field): a pixel of the field's
#    fill is the same before the menu and after it, with the mouse away over THE DITCH both times.
command -v convert-im6.q16 >/dev/null || { echo "SKIP: imagemagick's convert-im6.q16 is not installed"; exit $skip; }
# The menu opens under the field; its one item lies at 650, 87.
drive tempo "$home" move 400 600 grab tempo-before rpopup tempo clickat 650 87 move 400 600 grab tempo-after
[ "$(grep -o 'learn "[a-z]*"' <<<"$ui_line")" = 'learn "tempo"' ] || fail "the learn menu's item was not clicked: $ui_line"
read -r ox oy <<<"$(sed -n 's/^VESK WINDOW.*bounds \(-\?[0-9]*\) \(-\?[0-9]*\) .*/\1 \2/p' "$work/tempo.out" | head -n 1)"
read -r tx ty _ <<<"$(sed -n 's/^VESK UI KEYS.*  tempo \([0-9]*\) \([0-9]*\) .*/\1 \2/p' "$work/tempo.out")"
pixel() { convert-im6.q16 "$work/$1.png" -format "%[pixel:p{$((ox + tx + 6)),$((oy + ty + 5))}]" info:; }
[ "$(pixel tempo-before)" = "$(pixel tempo-after)" ] \
  || fail "the tempo field stays drawn hot after its learn menu: $(pixel tempo-before) before, $(pixel tempo-after) after"

[ -n "$shots" ] && echo "screenshots in $shots"
echo "PASS"
