#!/usr/bin/env bash
# Measures, on an idle machine, the clipboard watcher's two figures under a virtual X server:
#   1. copy to first row drawn: from starting xclip with a Local of 50 names to the end of the
#      frame that shows them (e2e_clipboard_latency, median of ROUNDS copies);
#   2. idle processor time of the program over SECONDS with the watcher on, then off (user +
#      system time from /proc, nothing copied meanwhile);
# then takes the user guide's picture of the table (docs/table.png): the program built against
# the stand-in, a Local copied twice, every row looked up, the alert's notification gone
# (BUILD_DIR/artifacts/watch-guide-table.png).
# Usage: watch_figures.sh BUILD_DIR [ROUNDS] [SECONDS]   (BUILD_DIR holds vigilor,
# e2e_clipboard_latency, vigilor-standin and the tests' helpers: a build configured with the
# tests, preferably Release; the picture also wants dunst and dbus-run-session)
set -u
build=$(realpath "$1"); rounds=${2:-20}; seconds=${3:-60}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pids=()
tmp=$(mktemp -d)
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$tmp"' EXIT
source "$here/../xvfb/xserver.sh"
start_xserver 291 330 1280x720x24 "$tmp/xvfb.log"

echo "== copy to first row drawn (median of $rounds)"
"$build/e2e_clipboard_latency" "$rounds" | tail -n 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
echo "== idle processor time over $seconds s"
for watch in true false; do
  data="$tmp/idle-$watch"
  mkdir -p "$data"
  /usr/bin/python3 -c "import sys; sys.path.insert(0, '$here'); import check_files
check_files.write_conf('$data/threat.conf', 720, 300, transparent=False, watch=$([ $watch = true ] && echo True || echo False))"
  (cd "$data" && exec unshare -rn "$build/vigilor" >/dev/null 2>&1) &
  app=$!
  pids+=($app)
  sleep 5  # start-up and the first frames
  before=$(cpu_ticks "$app")
  sleep "$seconds"
  after=$(cpu_ticks "$app")
  kill "$app"; wait "$app" 2>/dev/null
  echo "watch_clipboard $watch: $(( (after - before) * 1000 / $(getconf CLK_TCK) )) ms of processor time in $seconds s"
done

echo "== the user guide's table"
src=$(cd "$here/../.." && pwd); standin="$build/vigilor-standin"
work="$build/e2e-guide"; artifacts="$build/artifacts"
source "$here/program.sh"
mkdir -p "$work" "$artifacts"
build_program
run=$(mktemp -d "$work/guide.XXXXXX")
ports_free
start_standin
dbus-run-session -- bash "$here/dunst_session.sh" "$run/dunst.log" /usr/bin/python3 "$here/watch_run.py" guide \
  "$vigilor" "$build/tests/wm_close" "$build/tests/clip_owner" "$run" "$artifacts" \
  && { echo "the picture: $artifacts/watch-guide-table.png (docs/table.png)"; rm -rf "$run"; }
