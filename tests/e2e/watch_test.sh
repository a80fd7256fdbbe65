#!/usr/bin/env bash
# The watched clipboard and the arrival alert, end to end: Vigilor built against the local
# stand-ins, under a virtual X server; dunst on a private session bus receives the alerts
# (watch_run.py with-daemon), then the program runs once more with no session bus at all
# (watch_run.py no-service). Screenshots go to ARTIFACTS/watch*-*.png.
# Usage: watch_test.sh SOURCE_DIR STANDIN WM_CLOSE CLIP_OWNER WORK_DIR ARTIFACTS
set -u
src=$(realpath "$1"); standin=$(realpath "$2"); wm_close=$(realpath "$3"); clip_owner=$(realpath "$4")
work=$5; artifacts=$6
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in dunst dunstctl dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

source "$here/program.sh"
prepare_run watch
ports_free
start_standin

source "$here/../xvfb/xserver.sh"
start_xserver 241 290 1280x720x24 "$run/xvfb.log"

dbus-run-session -- bash "$here/dunst_session.sh" "$run/dunst.log" \
  /usr/bin/python3 "$here/watch_run.py" with-daemon "$vigilor" "$wm_close" "$clip_owner" "$run" "$artifacts"
rc=$?
DBUS_SESSION_BUS_ADDRESS="unix:path=$run/no-bus" /usr/bin/python3 "$here/watch_run.py" no-service \
  "$vigilor" "$wm_close" "$clip_owner" "$run" "$artifacts" || rc=1
echo "program stdout (first lines):"; head -5 "$run/vigilor.out"
[ -s "$run/vigilor.err" ] && echo "program stderr: $(head -5 "$run/vigilor.err")"
[ "$rc" = 0 ] && rm -rf "$run"
exit "$rc"
