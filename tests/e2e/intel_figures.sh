#!/usr/bin/env bash
# Measures, on an idle machine, the intel channels' figures under a virtual X server, the
# program in a network namespace of its own (nothing here looks up a pilot):
#   1. appended line to notification: a report 2 jumps from the character, naming no pilot
#      (so the alert does not wait for ESI), appended to an intel log while the program runs,
#      to the Notify call reaching the notification service (dunst on a private session bus).
#      The start is stamped just before the line's one write() to the log (kept open, as the
#      game keeps it); the end by dbus-monitor watching the bus for Notify (its time= field,
#      the wall-clock moment it received the call the program's alerts thread made). Median
#      of ROUNDS reports, 0.4 to 0.9 s apart.
#   2. idle processor time of the program (user + system time from /proc/PID/stat) over
#      SECONDS with watch_intel on, then off, with 200 logs of 64 KiB in the chat-log folder,
#      the 8 newest (2 characters x 4 channels) being the ones followed; nothing is written
#      meanwhile.
#   3. start-up with 200 logs of 10 MiB in the folder (5 characters x 8 channels x 5 daily
#      sessions, the 40 newest followed; each Local log says where its character is at its start,
#      so the reader looks back through all of it): from starting the program to its first
#      frame, with watch_intel on and off, RUNS runs each (alternating), medians. A frame is
#      seen drawn when the toolbar's first button shows at the window's place on the root
#      window, read through Xlib every 2 ms (the screenshot method of the tests, with a capture
#      cheap enough to poll); with watch_intel on, also the time until the intel list shows
#      the report read back at start from the log the reader takes last. The logs were just
#      written: they are read from the page cache.
# Usage: intel_figures.sh BUILD_DIR [ROUNDS] [SECONDS] [RUNS]   (BUILD_DIR holds vigilor,
# preferably a Release build; 2 GiB of scratch space in TMPDIR)
set -u
build=$(realpath "$1"); rounds=${2:-20}; seconds=${3:-60}; runs=${4:-5}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
map="$here/../../assets/map/systems.tsv"
for tool in Xvfb xcompmgr xdotool dunst dbus-run-session dbus-monitor unshare; do
  command -v "$tool" >/dev/null || { echo "missing: $tool"; exit 1; }
done
pids=()
work=$(mktemp -d)
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
source "$here/../xvfb/xserver.sh"
start_xserver 411 450 1280x720x24 "$work/xvfb.log"

figures() { /usr/bin/python3 "$here/intel_figures.py" "$1" "$build/vigilor" "$work" "$map" "$2"; }
echo "== appended line to notification (median of $rounds)"
dbus-run-session -- bash "$here/dunst_session.sh" "$work/dunst.log" \
  /usr/bin/python3 "$here/intel_figures.py" latency "$build/vigilor" "$work" "$map" "$rounds" \
  2> >(grep -v "^dbus-daemon\[" >&2)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"  # no alert is sent below
echo "== idle processor time over $seconds s"
figures idle "$seconds"
echo "== start-up with 200 logs of 10 MiB (medians of $runs)"
figures startup "$runs"
