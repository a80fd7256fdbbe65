#!/usr/bin/env bash
# Measures, on an idle machine, the clipboard watcher's two figures under a virtual X server:
#   1. copy to first row drawn: from starting xclip with a Local of 50 names to the end of the
#      frame that shows them (e2e_clipboard_latency, median of ROUNDS copies);
#   2. idle processor time of the program over SECONDS with the watcher on, then off (user +
#      system time from /proc, nothing copied meanwhile).
# Usage: watch_figures.sh BUILD_DIR [ROUNDS] [SECONDS]   (BUILD_DIR holds vigilor and
# e2e_clipboard_latency, preferably a Release build)
set -u
build=$(realpath "$1"); rounds=${2:-20}; seconds=${3:-60}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
pids=()
work=$(mktemp -d)
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
source "$here/../xvfb/xserver.sh"
start_xserver 291 330 1280x720x24 "$work/xvfb.log"

echo "== copy to first row drawn (median of $rounds)"
"$build/e2e_clipboard_latency" "$rounds" | tail -n 1

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
echo "== idle processor time over $seconds s"
for watch in true false; do
  data="$work/idle-$watch"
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
