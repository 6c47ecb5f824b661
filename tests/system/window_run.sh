#!/usr/bin/env bash
# Window runs without an audio device: the start-up's first rig, the autosave and the remembered
# rig file at shutdown (SIGINT and SIGTERM alike), an unreadable autosave kept aside, a second
# window launch refused while the first runs, and settings and a cache that are not safe to read.
# Usage: window_run.sh <vesk-host> <built vst3 folder>
set -uo pipefail
. "$(dirname "$0")/common.sh"

# No JACK server by this name, and none started on demand.
export JACK_DEFAULT_SERVER="vesk-none-$$" JACK_NO_START_SERVER=1

# 1. First start: scan, the first complete factory rig, quit on SIGINT.
home=$(make_home first with-products)
dir=$(settings_dir "$home")
start_host "$home" first
wait_window first
line=$(grep '^VESK WINDOW' "$work/first.out")
[[ "$line" =~ ^VESK\ WINDOW\ \ native\ (yes|no)\ \ close\ yes\ \ minimise\ yes\ \ zoom\ yes\ \ edges\ resize\ yes\ \ bounds\ -?[0-9]+\ -?[0-9]+\ [0-9]+\ [0-9]+$ ]] \
  || fail "window line: $line"

# 2. A second window launch while the first runs: refused, and the first goes on.
HOME="$home" timeout 60 xvfb-run -a "$host_exe" "$dir/whatever.zanjara" >"$work/second.out" 2>"$work/second.err"
code=$?
[ "$code" -eq 1 ] || fail "second launch exit code $code"
grep -q 'already running' "$work/second.err" || fail "second launch does not say the host is running"
grep -q '^VESK WINDOW' "$work/second.out" && fail "second launch opened a window"
kill -0 "$host_pid" 2>/dev/null || fail "the first instance ended"

stop_host INT first
[ "$host_code" -eq 0 ] || fail "exit code $host_code after SIGINT"
[ -f "$dir/plugins.xml" ] || fail "no plugins.xml"
grep -q '<RIG name="AGUA PRIMERA"' "$dir/last.zanjara" || fail "the autosave is not the first factory rig"
grep -q '<VALUE name="rigFile" val=""/>' "$dir/settings.xml" || fail "rigFile is not empty: $(cat "$dir/settings.xml")"

# 3. Restart with a remembered rig file (gone since): the autosave comes back, the file stays remembered.
rigfile="$home/Music/gone.zanjara"
cat >"$dir/settings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="rigFile" val="$rigfile"/>
  <VALUE name="scale" val="0.5"/>
</PROPERTIES>
XML
sed -i 's/<RIG name="AGUA PRIMERA"/<RIG name="MY OWN"/' "$dir/last.zanjara"
start_host "$home" again
wait_window again
stop_host TERM again
[ "$host_code" -eq 0 ] || fail "exit code $host_code after SIGTERM"
grep -q '<RIG name="MY OWN"' "$dir/last.zanjara" || fail "the autosave was not the rig that came back"
grep -q "<VALUE name=\"rigFile\" val=\"$rigfile\"/>" "$dir/settings.xml" || fail "rigFile not kept: $(cat "$dir/settings.xml")"
grep -q '<VALUE name="scale" val="0.5"/>' "$dir/settings.xml" || fail "the start-up wrote the scale back"

# 4. An autosave that cannot be read is kept beside the new one, never overwritten.
echo "half a rig <RIG name=" >"$dir/last.zanjara"
start_host "$home" unreadable
wait_window unreadable
stop_host TERM unreadable
[ "$host_code" -eq 0 ] || fail "exit code $host_code"
grep -q 'half a rig' "$dir/last unreadable.zanjara" || fail "the unreadable autosave was not kept"
grep -q '<RIG name="AGUA PRIMERA"' "$dir/last.zanjara" || fail "no new autosave"
# A second one is numbered beside the first, which stays as it was.
echo "another half <RIG" >"$dir/last.zanjara"
start_host "$home" unreadable2
wait_window unreadable2
stop_host TERM unreadable2
grep -q 'another half' "$dir/last unreadable (2).zanjara" || fail "the second unreadable autosave was not kept: $(ls "$dir")"
grep -q 'half a rig' "$dir/last unreadable.zanjara" || fail "the first kept autosave changed"

# 5. No products at all: an empty rig named NEW RIG.
bare=$(make_home bare)
start_host "$bare" bare
wait_window bare
stop_host TERM bare
grep -q '<RIG name="NEW RIG"' "$(settings_dir "$bare")/last.zanjara" || fail "no NEW RIG without products"
# 6. Files JUCE's parser would crash or hang on: a settings value of 1.9 MB of entities, a product
#    cache nested 200,000 deep; and an autosave that is a folder. The window still comes up with
#    default settings (the bad file kept aside), the cache is rescanned, the failed autosave is said.
hostile=$(make_home hostile with-products)
hdir=$(settings_dir "$hostile")
mkdir -p "$hdir/last.zanjara"
{ printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="audio" val="'
  yes '&amp;' | head -n 380000 | tr -d '\n'; printf '"/></PROPERTIES>\n'; } >"$hdir/settings.xml"
{ yes '<a>' | head -n 200000 | tr -d '\n'; } >"$hdir/plugins.xml"
start_host "$hostile" hostile
wait_window hostile
stop_host TERM hostile
[ "$host_code" -eq 0 ] || fail "exit code $host_code with hostile files"
grep -q 'settings could not be read' "$work/hostile.err" || fail "the unreadable settings were not said"
[ -s "$hdir/settings unreadable.xml" ] || fail "the unreadable settings were not kept"
grep -q '<PROPERTIES>' "$hdir/settings.xml" || fail "no new settings"
grep -q 'VESK TORVEL' "$hdir/plugins.xml" || fail "the product cache was not rescanned"
grep -q 'could not be autosaved' "$work/hostile.err" || fail "the failed autosave was not said"
[ -d "$hdir/last.zanjara" ] || fail "the folder in the autosave's place was replaced"
echo "PASS"
