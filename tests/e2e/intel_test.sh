#!/usr/bin/env bash
# The intel channels end to end: Vigilor built against the local stand-ins, under a virtual X
# server, reading chat logs written here as the game writes them; dunst on a private session
# bus receives the alerts (intel_run.py). The intel list's screenshot goes to
# ARTIFACTS/intel-list.png.
# Usage: intel_test.sh SOURCE_DIR STANDIN WM_CLOSE WORK_DIR ARTIFACTS
set -u
src=$(realpath "$1"); standin=$(realpath "$2"); wm_close=$(realpath "$3"); work=$4; artifacts=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for tool in dunst dunstctl dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done

source "$here/program.sh"
prepare_run intel
ports_free
start_standin

source "$here/../xvfb/xserver.sh"
start_xserver 371 410 1280x720x24 "$run/xvfb.log"

dbus-run-session -- bash "$here/dunst_session.sh" "$run/dunst.log" \
  /usr/bin/python3 "$here/intel_run.py" "$vigilor" "$wm_close" "$run" "$artifacts" "$src/assets/map/systems.tsv"
rc=$?
echo "program stdout (first lines):"; head -5 "$run/vigilor.out"
[ -s "$run/vigilor.err" ] && echo "program stderr: $(head -5 "$run/vigilor.err")"
[ "$rc" = 0 ] && rm -rf "$run"
exit "$rc"
