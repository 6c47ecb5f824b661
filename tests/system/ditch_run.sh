#!/usr/bin/env bash
# THE DITCH in the real window under real X input: a product added from the ground menu, an
# effect put after it from its field menu (ctrl-click), a gate dug from the inputs, a gate's amount
# dragged, the product's window opened from its title; the autosave at quit holds the rig built.
# With VESK_SHOTS_DIR set, PNGs of each step are written there to look at.
# Usage: ditch_run.sh <vesk-host> <built vst3 folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/common.sh"

x_input_run

home=$(make_home ditch with-products)
dir=$(settings_dir "$home")
mkdir -p "$dir"
cat >"$dir/last.zanjara" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<RIG name="DITCH TEST" tempo="120.0" follow="" version="1"><FIELDS/><GATES/><PORTS/><LEARN/></RIG>
XML

# Points are THE DITCH's own; the page lies at 18, 96 of the canvas.
actions=()
shot() { [ -n "$shots" ] && actions+=(shot "$shots/$1.png"); }
on_page() { actions+=("$1"); shift; while [ $# -ge 2 ]; do actions+=($(($1 + 18)) $(($2 + 96))); shift 2; done; }
shot empty
# The ground menu: the first instrument (MERKAL); one card stands at 484, 256 in the only column.
on_page rclickat 572 540; actions+=(key Down key Return)
shot one
# Its field menu by ctrl-click: ADD AFTER, the first effect (NIMRA). Two columns follow.
on_page popupat 540 330; actions+=(key Down key Down key Down key Down key Right key Return)
shot chain
# From the INPUTS 1-2 spout onto NIMRA; then NIMRA's gate to the main out dragged 40 down (1.0 to 0.75).
on_page dragat 154 280 764 320
on_page dragat 921 299 921 339
shot dug
# MERKAL's title opens its window.
on_page clickat 380 268

timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
  bash "$here/ui_drive.sh" "$host_exe" "$home" "$work/ditch" "${actions[@]}" >"$work/ditch.log" 2>&1 \
  || { cat "$work/ditch.log"; fail "the run did not end cleanly"; }

rig=$(tr -d '\n' <"$dir/last.zanjara")
uid() { sed -n "s/.*<FIELD [^>]*uid=\"\([0-9a-f]*\)\"[^>]*product=\"VESK $1\".*/\1/p;s/.*<FIELD [^>]*product=\"VESK $1\"[^>]*uid=\"\([0-9a-f]*\)\".*/\1/p" <<<"$rig" | head -n 1; }
merkal=$(uid MERKAL)
nimra=$(uid NIMRA)
[ -n "$merkal" ] && [ -n "$nimra" ] || fail "the autosave lacks the two fields: $rig"
gate() { grep -o "<GATE [^>]*>" <<<"$rig" | grep "src=\"$1\"" | grep "dst=\"$2\""; }
gate "field:$merkal" "field:$nimra" | grep -q 'amount="1' || fail "no MERKAL > NIMRA at 1.0: $(gate "field:$merkal" "field:$nimra")"
gate "field:$merkal" "out:1" && fail "MERKAL still runs to the main out"
gate "in:1" "field:$nimra" >/dev/null || fail "no gate from INPUTS 1-2 to NIMRA"
gate "field:$nimra" "out:1" | grep -q 'amount="0.75' || fail "NIMRA's gate to the main out is not at 0.75: $(gate "field:$nimra" "out:1")"
# Every window the program shows prints its line: the main window's, then the product's.
[ "$(grep -c '^VESK WINDOW' "$work/ditch.out")" -eq 2 ] || fail "MERKAL's window did not open"
line=$(grep '^VESK UI  ' "$work/ditch.out")
[ "$line" = 'VESK UI  page THE DITCH  credits hidden  learn ""  status "GATE  |  NIMRA > MAIN OUT  |  75 %"' ] \
  || fail "at quit: $line"

[ -n "$shots" ] && echo "screenshots in $shots"
echo "PASS"
