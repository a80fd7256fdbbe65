#!/usr/bin/env bash
# The chaos run of the real program under a virtual X server (chaos_run.py): the stand-in
# (rules on, a generated data set) injects faults drawn from the seed while Locals are pasted,
# standings set through the menus and the program killed with SIGKILL at random moments, some
# while it writes a data file; the data directory is kept across rounds and checked after
# every kill. At the end the faults stop, every pilot completes, and the stand-in's summary
# must show no ESI 420 caused by our own error answers (budget_420=0).
# The program is the one e2e_test.sh builds (same build tree and ports).
# Usage: chaos_test.sh SOURCE_DIR STANDIN WM_CLOSE STORE_CHECK KILL_ON_SAVE WORK_DIR ARTIFACTS
# Environment: VIGILOR_CHAOS_SEED (20261216), VIGILOR_CHAOS_ROUNDS (4),
#   VIGILOR_CHAOS_LOCAL ("MIN MAX" names a paste, "20 80"), VIGILOR_CHAOS_POOL (pilots, 300),
#   VIGILOR_CHAOS_PERCENT (share of requests meeting a fault, 20), VIGILOR_CHAOS_SAVE_WAIT (longest
#   wait in seconds for the save of the lookups' results before a kill, 8; they are saved every minute).
set -u
src=$(realpath "$1"); standin=$(realpath "$2"); wm_close=$(realpath "$3")
store_check=$(realpath "$4"); kill_on_save=$(realpath "$5"); work=$6; artifacts=$7
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
seed=${VIGILOR_CHAOS_SEED:-20261216}; rounds=${VIGILOR_CHAOS_ROUNDS:-4}
read -r local_min local_max <<<"${VIGILOR_CHAOS_LOCAL:-20 80}"
pool=${VIGILOR_CHAOS_POOL:-300}; percent=${VIGILOR_CHAOS_PERCENT:-20}
echo "chaos seed $seed, $rounds rounds"

source "$here/program.sh"
prepare_run chaos

ports_free
"$standin" "${standin_tls[@]}" --esi-port "$esi_port" --zkill-port "$zkill_port" --port-file "$run/ports" \
  --rules --generate "$pool" --chaos-seed "$seed" --chaos-percent "$percent" --log "$run/standin.log" \
  >"$run/standin.out" 2>&1 &
standin_pid=$!
pids+=($standin_pid)
# Generating a large data set takes a while in a sanitizer build on a busy machine.
for _ in $(seq 900); do [ -s "$run/ports" ] || ! kill -0 "$standin_pid" 2>/dev/null && break; sleep 0.1; done
[ -s "$run/ports" ] || { echo "FAIL: the stand-in did not start"; cat "$run/standin.out"; exit 1; }

source "$here/../xvfb/xserver.sh"
start_xserver 141 190 1280x720x24 "$run/xvfb.log"

/usr/bin/python3 "$here/chaos_run.py" --vigilor "$vigilor" --store-check "$store_check" \
  --kill-on-save "$kill_on_save" --wm-close "$wm_close" --standin-pid "$standin_pid" --standin-log "$run/standin.log" --work "$run" \
  --artifacts "$artifacts" --seed "$seed" --rounds "$rounds" --pool "$pool" \
  --min-local "$local_min" --max-local "$local_max" --save-wait "${VIGILOR_CHAOS_SAVE_WAIT:-8}"
rc=$?

kill -TERM "$standin_pid"
wait "$standin_pid"
grep '^standin' "$run/standin.out"
summary=$(grep '^standin summary:' "$run/standin.out")
own=$(sed -n 's/.* budget_420=\([0-9]*\).*/\1/p' <<<"$summary")
if [ "$own" != 0 ]; then
  echo "FAIL: ESI answered 420 because of our own error answers (budget_420=${own:-missing})"
  rc=1
fi
grep -h 'kept unreadable\|could not save' "$run/vigilor.out" 2>/dev/null | sort | uniq -c | sed 's/^/program said: /'
[ -s "$run/vigilor.err" ] && echo "program stderr: $(head -5 "$run/vigilor.err")"
[ "$rc" = 0 ] && { echo "PASS"; rm -rf "$run"; } || echo "FAIL (files kept in $run)"
exit "$rc"
