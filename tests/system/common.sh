# Shared by the system tests: a private HOME with the stand-in products, a display, and the
# program started so that its own PID can be signalled. Sourced, not run.
# Usage in a test: . common.sh <vesk-host> <built vst3 folder>

host_exe=$(cd "$(dirname "$1")" 2>/dev/null && pwd)/$(basename "$1")
products=$2
system_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
skip=77
# Under CI a test that cannot run fails: it must never pass unrun.
case "${CI:-}" in ""|0|false|FALSE) ;; *) skip=1 ;; esac

for tool in xvfb-run; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit $skip; }
done
[ -x "$host_exe" ] || { echo "FAIL: $host_exe is not built"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vesk-system.XXXXXX")
pids_to_stop=()
cleanup() {
  for p in "${pids_to_stop[@]}"; do
    kill -TERM "$p" 2>/dev/null || true
  done
  sleep 0.5
  for p in "${pids_to_stop[@]}"; do
    kill -KILL "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; for f in "$work"/*.out "$work"/*.err; do [ -f "$f" ] && { echo "--- $f"; grep -v '^ALSA lib' "$f" | tail -20; }; done; exit 1; }

# make_home NAME [with-products]: a fresh HOME, optionally with copies of every stand-in bundle.
make_home() {
  local home="$work/$1"
  mkdir -p "$home/.vst3"
  if [ "${2:-}" = with-products ]; then
    for bundle in "$products"/*.vst3; do
      [ -e "$bundle" ] || fail "no stand-in products in $products"
      cp -R "$bundle" "$home/.vst3/"
    done
  fi
  echo "$home"
}

settings_dir() { echo "$1/.config/Quarnwick/VESK ZANJARA"; }

# start_host HOME TAG [ARGS...]: starts the window under its own Xvfb; sets host_pid and runner_pid. The
# inner shell execs the program, so the PID it writes is the program's own.
start_host() {
  local home=$1 tag=$2
  shift 2
  rm -f "$work/$tag.pid"
  HOME="$home" VESK_WINDOW_CHECK=1 xvfb-run -a -s "-screen 0 1280x800x24" \
    sh -c 'echo $$ > "$0"; exec "$@"' "$work/$tag.pid" "$host_exe" "$@" \
    >"$work/$tag.out" 2>"$work/$tag.err" &
  runner_pid=$!
  pids_to_stop+=("$runner_pid")
  for _ in $(seq 1 100); do
    [ -s "$work/$tag.pid" ] && break
    sleep 0.1
  done
  host_pid=$(cat "$work/$tag.pid" 2>/dev/null) || fail "$tag did not start"
  pids_to_stop+=("$host_pid")
}

# wait_window TAG: until the main window has printed its line (the start-up is done by then).
wait_window() {
  for _ in $(seq 1 600); do
    grep -q '^VESK WINDOW' "$work/$1.out" 2>/dev/null && return 0
    kill -0 "$host_pid" 2>/dev/null || fail "$1 ended before its window showed"
    sleep 0.1
  done
  fail "$1: no window after 60 s"
}

# stop_host SIGNAL TAG: signals the program and waits for it to leave; sets host_code.
stop_host() {
  local signal=$1 tag=$2
  kill "-$signal" "$host_pid"
  for _ in $(seq 1 300); do
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$host_pid" 2>/dev/null && fail "$tag still running 30 s after SIG$signal"
  # The runner (xvfb-run) reports the program's exit code.
  wait "$runner_pid" && host_code=0 || host_code=$?
}

# x_input_run: what every run driven by real X input needs: xdotool, the screenshot folder asked
# for (VESK_SHOTS_DIR, in $shots), and no JACK server to reach, so the window opens no device.
x_input_run() {
  command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit $skip; }
  shots=${VESK_SHOTS_DIR:-}
  if [ -n "$shots" ]; then
    command -v import >/dev/null || fail "VESK_SHOTS_DIR is set but imagemagick's import is not installed"
    mkdir -p "$shots"
  fi
  export JACK_DEFAULT_SERVER="vesk-none-$$" JACK_NO_START_SERVER=1
}

# drive TAG HOME ACTION...: one window run of ui_drive.sh (in its own Xvfb); shot actions are
# dropped unless screenshots are asked for. Every action has one argument but drag, indialog and
# those at a canvas point, which have two. grab NAME writes $work/NAME.png whether or not
# screenshots are asked for. Sets ui_line to the VESK UI line the window printed at quit.
drive() {
  local tag=$1 home=$2
  shift 2
  local actions=()
  while [ $# -gt 0 ]; do
    case $1 in
      shot) [ -n "$shots" ] && actions+=(shot "$shots/$2.png"); shift 2;;
      grab) actions+=(shot "$work/$2.png"); shift 2;;   # a screenshot the test itself reads
      drag|move|clickat|rclickat|popupat|indialog) actions+=("$1" "$2" "$3"); shift 3;;
      *) actions+=("$1" "$2"); shift 2;;
    esac
  done
  timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" \
    bash "$system_dir/ui_drive.sh" "$host_exe" "$home" "$work/$tag" "${actions[@]}" >"$work/$tag.log" 2>&1 \
    || { cat "$work/$tag.log"; fail "$tag: the run did not end cleanly"; }
  ui_line=$(grep '^VESK UI  ' "$work/$tag.out") || fail "$tag: no VESK UI line at quit"
}
