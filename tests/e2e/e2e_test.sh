#!/usr/bin/env bash
# End to end: Vigilor built against the local stand-ins of ESI and zKillboard, driven under a
# virtual X server with a compositor through paste, lookups, chat links, standings menus,
# sorting, switches, "Force Save" and a window-manager close; then the six files are checked.
# The program is configured and built here in its own build tree (Release, target vigilor),
# with the service bases pointing at the stand-in on fixed local ports, over TLS with the
# stand-in's CA when the build has VIGILOR_CA_FILE, over plain HTTP otherwise.
# Screenshots of every stage go to ARTIFACTS/e2e-*.png.
# Usage: e2e_test.sh SOURCE_DIR STANDIN WM_CLOSE WORK_DIR ARTIFACTS
set -u
src=$(realpath "$1"); standin=$(realpath "$2"); wm_close=$(realpath "$3"); work=$4; artifacts=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# --- the program, built against the stand-in ---------------------------------------------
source "$here/program.sh"
prepare_run run

# --- the stand-in ------------------------------------------------------------------------
ports_free
"$standin" "${standin_tls[@]}" --esi-port "$esi_port" --zkill-port "$zkill_port" \
  --port-file "$run/ports" --log "$run/standin.log" >"$run/standin.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$run/ports" ] && break; sleep 0.1; done
[ -s "$run/ports" ] || { echo "FAIL: the stand-in did not start"; cat "$run/standin.out"; exit 1; }

# --- the X server and compositor ---------------------------------------------------------
source "$here/../xvfb/xserver.sh"
start_xserver 141 190 1280x720x24 "$run/xvfb.log"

# --- the road ------------------------------------------------------------------------------
/usr/bin/python3 "$here/road.py" "$vigilor" "$wm_close" "$run" "$artifacts" \
  "$src/tools/standin/data/realistic.json"
rc=$?
echo "program stdout (first lines):"; head -5 "$run/vigilor.out"
[ -s "$run/vigilor.err" ] && echo "program stderr: $(head -5 "$run/vigilor.err")"
grep -c . "$run/standin.log" | sed 's/^/stand-in requests logged: /'
cp "$run"/data/* "$artifacts/" 2>/dev/null
[ "$rc" = 0 ] && rm -rf "$run"
exit "$rc"
