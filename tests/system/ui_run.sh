#!/usr/bin/env bash
# The real window driven by real X input under Xvfb, in a private HOME: the page tabs, a popup click
# (ctrl and right button) on a learnable key arming MIDI learn through the learn menu, the credits,
# and the skin from settings.xml. What the window ended with comes from its VESK_UI_CHECK line.
# With VESK_SHOTS_DIR set, PNGs of the window in each skin are written there to look at.
# Usage: ui_run.sh <vesk-host> <built vst3 folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/common.sh"

command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit $skip; }
shots=${VESK_SHOTS_DIR:-}
if [ -n "$shots" ]; then
  command -v import >/dev/null || fail "VESK_SHOTS_DIR is set but imagemagick's import is not installed"
  mkdir -p "$shots"
fi
export JACK_DEFAULT_SERVER="vesk-none-$$" JACK_NO_START_SERVER=1

# drive TAG HOME ACTION...: one window run; shot actions are dropped unless screenshots are asked for.
# Every action has one argument but drag, which has two.
drive() {
  local tag=$1 home=$2
  shift 2
  local actions=()
  while [ $# -gt 0 ]; do
    if [ "$1" = shot ]; then
      [ -n "$shots" ] && actions+=(shot "$shots/$2.png")
      shift 2
    elif [ "$1" = drag ]; then
      actions+=("$1" "$2" "$3")
      shift 3
    else
      actions+=("$1" "$2")
      shift 2
    fi
  done
  timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
    bash "$here/ui_drive.sh" "$host_exe" "$home" "$work/$tag" "${actions[@]}" >"$work/$tag.log" 2>&1 \
    || { cat "$work/$tag.log"; fail "$tag: the run did not end cleanly"; }
  ui_line=$(grep '^VESK UI  ' "$work/$tag.out") || fail "$tag: no VESK UI line at quit"
}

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

[ -n "$shots" ] && echo "screenshots in $shots"
echo "PASS"
