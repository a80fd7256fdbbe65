#!/usr/bin/env bash
# The frame loop woken from another thread without pause while the X server goes away: the
# wake-ups keep the loop drawing (far more than its one idle frame a second), and when the
# server is killed the last words still run, within seconds, and the process ends with 1.
# Usage: wake_test.sh WAKE_ON_LOSS
set -u
program=$(realpath "$1")
for tool in Xvfb xcompmgr xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"

for round in 1 2 3; do
  start_xserver 331 370 640x480x24 "$work/xvfb-$round.log"
  server=${pids[-2]}  # Xvfb (its compositor is the last)
  "$program" >"$work/out-$round" 2>"$work/err-$round" &
  app=$!
  pids+=($app)
  for _ in $(seq 100); do grep -q '^running$' "$work/out-$round" && break; sleep 0.1; done
  grep -q '^running$' "$work/out-$round" || { fail "round $round: the window did not open"; cat "$work/err-$round"; break; }
  sleep 1
  kill -9 "$server"
  start=$(date +%s%3N)
  rc=124
  for _ in $(seq 100); do  # 10 s, a third of the 30 s a blocked thread waits before ending unsaved
    if ! kill -0 "$app" 2>/dev/null; then wait "$app"; rc=$?; break; fi
    sleep 0.1
  done
  took=$(( $(date +%s%3N) - start ))
  rm -f "/tmp/.X${display#:}-lock" "/tmp/.X11-unix/X${display#:}"  # what the killed server left
  before=$failures
  [ "$rc" = 1 ] || fail "round $round: exit status $rc, wanted 1"
  line=$(grep '^saved after' "$work/out-$round")
  [ -n "$line" ] || fail "round $round: the last words did not run"
  frames=$(echo "$line" | awk '{print $3}')
  # Without the wake-ups the loop would draw about five frames by then (three at the start,
  # then one a second); with them, one after another, each taking 20 ms.
  [ "${frames:-0}" -gt 10 ] 2>/dev/null || fail "round $round: only ${frames:-no} frames in a second of wake-ups"
  [ "$failures" = "$before" ] && pass "round $round: $line, ended ${took} ms after the server"
done

[ "$failures" = 0 ] && { echo "PASS"; exit 0; }
echo "$failures failure(s)"; exit 1
