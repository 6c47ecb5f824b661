#!/usr/bin/env bash
# The rig files as the real window writes them, under Xvfb in a private HOME, driven by real X
# input: after a start that fell back from a missing or unreadable autosave, ctrl-S asks where to
# save and never writes over the file the settings remember; the partial files of killed writes
# are removed at start, and nothing of the user's; a rig name with a leading "~" is saved and
# opened in the folder the dialogs show, and a path typed on purpose stays the user's choice.
# Usage: files_run.sh <vesk-host> <built vst3 folder>
set -uo pipefail
here=$(dirname "$0")
. "$here/common.sh"

x_input_run
rigs_of() { echo "$1/Music/Quarnwick/VESK ZANJARA/Rigs"; }
remembered() { sed -n 's/.*<VALUE name="rigFile" val="\([^"]*\)"\/>.*/\1/p' "$(settings_dir "$1")/settings.xml"; }

# 1. Saved as MY SET, the window remembers MY SET.zanjara; the autosave then goes missing or
#    unreadable, the start falls back to the first factory rig, and ctrl-S opens the dialog.
home=$(make_home fallback with-products)
dir=$(settings_dir "$home")
rigs=$(rigs_of "$home")
drive mine "$home" key ctrl+shift+s dialog "SAVE THE RIG" indialog 310 437 key ctrl+a type "MY SET" key Return wait 1
[ -f "$rigs/MY SET.zanjara" ] || fail "SAVE AS wrote no MY SET: $(ls -R "$home/Music" 2>&1); $ui_line"
cp "$rigs/MY SET.zanjara" "$work/my-set"
for autosave in missing unreadable; do
  # MY SET from MY RIGS, so that the settings remember it again.
  drive "remember-$autosave" "$home" click rig key Down key Down key Right key Return
  [ "$(remembered "$home")" = "$rigs/MY SET.zanjara" ] || fail "MY SET is not remembered: $(cat "$dir/settings.xml")"
  if [ "$autosave" = missing ]; then
    rm -f "$dir/last.zanjara"
  else
    echo "half a rig <RIG name=" >"$dir/last.zanjara"
  fi
  drive "fallback-$autosave" "$home" key ctrl+s dialog "SAVE THE RIG" key Escape wait 0.5
  cmp -s "$rigs/MY SET.zanjara" "$work/my-set" || fail "ctrl-S after a $autosave autosave wrote over MY SET: $ui_line"
  [ "$ui_line" = 'VESK UI  page THE DITCH  credits hidden  learn ""  status ""' ] \
    || fail "ctrl-S after a $autosave autosave said something: $ui_line"
  [ -z "$(remembered "$home")" ] || fail "the fallback rig kept MY SET as its file: $(cat "$dir/settings.xml")"
  grep -q '<RIG name="AGUA PRIMERA"' "$dir/last.zanjara" || fail "the start did not fall back to the first factory rig"
done

# 2. Partial files that killed writes left in the folders the program owns: its own temporaries
#    (their process has gone) and JUCE's are removed at start; one whose writer still runs, and
#    the user's files however alike, stay.
home=$(make_home leftovers)
dir=$(settings_dir "$home")
rigs=$(rigs_of "$home")
mkdir -p "$dir" "$rigs"
sh -c 'exit 0' &
gone=$!
wait "$gone"
sleep 600 &
alive=$!
pids_to_stop+=("$alive")
leftovers=("$rigs/.BIG.zanjara.$gone-1a2b3c4d.vesk-writing" "$dir/.last.zanjara.$gone-0000abcd.vesk-writing"
           "$rigs/.BIG_temp5e6f7a8b.zanjara" "$dir/.last_temp1234abcd.zanjara" "$dir/.plugins_temp77.xml"
           "$dir/settings_temp9abc0def.xml")
kept=("$rigs/.LIVE.zanjara.$alive-00000001.vesk-writing" "$rigs/BIG_temp5e6f7a8b.zanjara" "$rigs/MINE.zanjara"
      "$rigs/.notes.txt" "$rigs/.x.zanjara.12-zzzzzzzz.vesk-writing" "$dir/.last.zanjara.vesk-writing")
for f in "${leftovers[@]}" "${kept[@]}"; do
  echo "<RIG name=\"PART\"" >"$f"
done
ln -s "$rigs/MINE.zanjara" "$rigs/.LINK.zanjara.$gone-00000002.vesk-writing"
kept+=("$rigs/.LINK.zanjara.$gone-00000002.vesk-writing")
start_host "$home" leftovers
wait_window leftovers
for f in "${leftovers[@]}"; do
  [ -e "$f" ] && fail "the start left $f"
done
for f in "${kept[@]}"; do
  [ -e "$f" ] || fail "the start removed $f, which is no leftover of its own"
done
grep -q "removed 2 partial files of an interrupted save from \"$rigs\"" "$work/leftovers.err" \
  || fail "the removal in Rigs was not said: $(cat "$work/leftovers.err")"
stop_host TERM leftovers

# 3. A rig renamed "~root" is saved as the suggested "~ROOT.zanjara" in Rigs, a typed "~typed" too,
#    and OPEN takes a typed "~ROOT.zanjara" from Rigs; a whole path typed stays where it points
#    (JUCE's dialog goes to its folder on the first Return and saves on the second).
#    Nothing lands in "/", in the home folder or where the program was started.
home=$(make_home tilde with-products)
rigs=$(rigs_of "$home")
mkdir -p "$work/elsewhere" "$work/started-here"
for name in "~ROOT.zanjara" "~typed.zanjara"; do
  [ -e "/$name" ] && fail "/$name is there before the test"
done
cd "$work/started-here" || fail "no folder to start in"
drive tilde "$home" click rig key Down key Down key Down key Down key Down key Down key Down key Return \
  dialog "RENAME THE RIG" indialog 175 69 \
  key ctrl+a type "~root" key Return focus main \
  key ctrl+shift+s dialog "SAVE THE RIG" key Return wait 1 focus main \
  key ctrl+shift+s dialog "SAVE THE RIG" indialog 310 437 key ctrl+a type "~typed" key Return wait 1 focus main \
  key ctrl+shift+s dialog "SAVE THE RIG" indialog 310 437 key ctrl+a type "$work/elsewhere/chosen" key Return key Return wait 1 focus main \
  click rig key Down key Down key Down key Down key Return dialog "OPEN A RIG" indialog 310 437 key ctrl+a type "~ROOT.zanjara" key Return wait 1
cd - >/dev/null || fail "no way back"
for name in "~ROOT.zanjara" "~typed.zanjara"; do
  [ -e "/$name" ] && { rm -f "/$name"; fail "/$name was written"; }
done
[ "$ui_line" = 'VESK UI  page THE DITCH  credits hidden  learn ""  status "RIG  |  ~ROOT  |  OPENED (UNDO TAKES IT BACK)"' ] \
  || fail "OPEN did not open ~ROOT.zanjara from Rigs: $ui_line"
grep -q '<RIG name="~ROOT"' "$rigs/~ROOT.zanjara" || fail "no ~ROOT.zanjara in Rigs: $(ls -A "$rigs" 2>&1)"
[ -f "$rigs/~typed.zanjara" ] || fail "no ~typed.zanjara in Rigs: $(ls -A "$rigs")"
[ -f "$work/elsewhere/chosen.zanjara" ] || fail "the typed path was not kept: $(ls -A "$work/elsewhere")"
written=$(cd "$home" && find . -name '*.zanjara' | sort | tr '\n' ' ')
[ "$written" = "./.config/Quarnwick/VESK ZANJARA/last.zanjara ./Music/Quarnwick/VESK ZANJARA/Rigs/~ROOT.zanjara ./Music/Quarnwick/VESK ZANJARA/Rigs/~typed.zanjara " ] \
  || fail "rig files in the home folder: $written"
[ -z "$(ls -A "$work/started-here")" ] || fail "written where the program started: $(ls -A "$work/started-here")"
echo "PASS"
