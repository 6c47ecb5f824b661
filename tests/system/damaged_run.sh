#!/usr/bin/env bash
# The real window on a rig file whose every number the window shows is no number at all: for each
# of nan, inf and -inf, every level, pan, amount, lateness, the lookahead, the tempo, the master,
# the scene arrival, a macro and its ends. Each time the window must start, show its four pages,
# answer input (the tempo's wheel, TORVEL's MUTE and LEVEL on THE MIXER) and quit on SIGTERM with
# its autosave. With VESK_SHOTS_DIR set, PNGs of each page (for nan) are written there.
# Usage: damaged_run.sh <vesk-host> <built vst3 folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/common.sh"

x_input_run

# TORVEL at @V@ everywhere, a hardware box late by @V@, NIMRA as a return fed at @V@.
rig_with() {
  sed "s/@V@/$1/g" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<RIG name="DAMAGED @V@" tempo="@V@" follow="" version="1" masterLevel="@V@" lookahead="@V@" sceneBars="@V@">
  <FIELDS>
    <FIELD uid="00000000a1" product="VESK TORVEL" format="VST3" kind="INSTRUMENT" on="1" level="@V@" pan="@V@"/>
    <FIELD uid="00000000b2" product="OLD POLY" format="" kind="HARDWARE" on="1" level="@V@" pan="@V@" hwPort="" hwChannel="0" hwPair="1" late="@V@"/>
    <FIELD uid="00000000c3" product="VESK NIMRA" format="VST3" kind="EFFECT" on="1" level="@V@" pan="@V@" ret="1"/>
  </FIELDS>
  <GATES>
    <GATE uid="00000000d4" kind="audio" src="field:00000000a1" dst="out:1" on="1" amount="@V@" channel="0" transpose="0"/>
    <GATE uid="00000000e5" kind="audio" src="field:00000000a1" dst="field:00000000c3" on="1" amount="@V@" channel="0" transpose="0"/>
    <GATE uid="00000000f6" kind="audio" src="field:00000000c3" dst="out:1" on="1" amount="@V@" channel="0" transpose="0"/>
    <GATE uid="0000000107" kind="audio" src="in:1" dst="out:1" on="1" amount="@V@" channel="0" transpose="0"/>
  </GATES>
  <PORTS>
    <PORT dir="out" name="SYNTH" on="1" clock="0" late="@V@"/>
  </PORTS>
  <LEARN/>
  <SCENES>
    <SCENE slot="1" name="SCENE 1" masterLevel="@V@">
      <FV uid="00000000a1" level="@V@" pan="@V@" on="1"/>
      <GV uid="00000000d4" amount="@V@" on="1"/>
    </SCENE>
  </SCENES>
  <MACROS>
    <MACRO slot="1" name="MACRO 1" value="@V@">
      <MAP target="field:00000000a1:level" lo="@V@" hi="@V@"/>
      <MAP target="master" lo="@V@" hi="@V@"/>
    </MACRO>
  </MACROS>
</RIG>
XML
}

# Canvas points on THE MIXER: TORVEL's MUTE, and its LEVEL fader dragged a little (as mixer_run.sh).
mute=(56 313)

run_one() {
  local v=$1 tag=$2
  local home dir
  home=$(make_home "$tag" with-products)
  dir=$(settings_dir "$home")
  mkdir -p "$dir"
  rig_with "$v" >"$dir/last.zanjara"
  local shots_of=()
  if [ -n "$shots" ] && [ "$v" = nan ]; then
    shots_of=(1)
  fi
  shot() { [ ${#shots_of[@]} -gt 0 ] && echo shot "$shots/damaged-$1.png"; }
  timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" bash "$here/ui_drive.sh" "$host_exe" "$home" "$work/$tag" \
    wheel tempo $(shot ditch) tab 1 $(shot gates) tab 2 $(shot river) tab 3 $(shot mixer) \
    clickat "${mute[@]}" dragat 65 448 65 430 >"$work/$tag.log" 2>&1
  local code=$?
  [ "$code" -eq 0 ] || { cat "$work/$tag.log"; fail "$v: the window did not end cleanly (exit $code)"; }

  local saved
  saved=$(tr -d '\n' <"$dir/last.zanjara" 2>/dev/null) || fail "$v: no autosave"
  [[ "$saved" == *"<RIG name=\"DAMAGED $v\""* ]] || fail "$v: the autosave is not the damaged rig: ${saved:0:200}"
  # One wheel step up from the tempo the header shows: 120 for what is no number.
  [[ "$saved" == *' tempo="121.0"'* ]] || fail "$v: the wheel did not step up from 120: $(grep -o '<RIG [^>]*>' <<<"$saved")"
  local torvel level
  torvel=$(grep -o '<FIELD [^>]*uid="00000000a1"[^>]*>' <<<"$saved")
  [[ "$torvel" == *'mute="1"'* ]] || fail "$v: MUTE did not reach the rig: $torvel"
  level=$(sed -n 's/.* level="\([^"]*\)".*/\1/p' <<<"$torvel")
  awk -v l="$level" 'BEGIN { exit !(l ~ /^[0-9.]+$/ && l + 0 >= 0 && l + 0 <= 1.25) }' \
    || fail "$v: the LEVEL drag left no level the mixer can set: $torvel"
  grep -q '^VESK UI  page THE MIXER ' "$work/$tag.out" || fail "$v: at quit: $(grep '^VESK UI  ' "$work/$tag.out")"
}

# The three runs side by side, each under its own display.
pids=()
for v in nan inf -inf; do
  ( run_one "$v" "damaged${v/-/minus}" ) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do
  wait "$p" || status=1
done
[ "$status" -eq 0 ] || exit 1
[ -n "$shots" ] && echo "screenshots in $shots"
echo "PASS"
