#!/usr/bin/env bash
# The program saves before it ends however it is stopped, under a virtual X server:
#   1. SIGTERM, SIGINT and SIGHUP each end it with status 0 after the five store files
#      were written (threat.conf is written at start);
#   2. when the X server goes away under it, it writes them and exits 1;
#   3. when its directory has become read-only, SIGTERM still ends it, and standard output
#      names each file it could not save with the system's error.
# The program runs in its own network namespace, so no real service is ever contacted.
# Usage: stop_test.sh VIGILOR
set -u
vigilor=$(realpath "$1")
for tool in Xvfb xcompmgr xdotool xdpyinfo setpriv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
isolate=(unshare -rn)
"${isolate[@]}" true 2>/dev/null || { echo "SKIP: cannot make a network namespace"; exit 77; }

source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
chmod 755 "$work"
store_files=(pilots.json standings.json corporation_map.dat alliance_map.dat ship_map.dat)

# start DIR [PREFIX...]: starts the program in DIR; sets `app` and waits for its window.
start() {
  local dir=$1; shift
  mkdir -p "$dir"
  (cd "$dir" && exec "$@" "$vigilor" >"$dir.out" 2>"$dir.err") &
  app=$!
  pids+=($app)
  for _ in $(seq 150); do
    [ -n "$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1)" ] && return 0
    [ -n "$(xdotool search --onlyvisible --name '^Vigilor v1\.1\.1$' 2>/dev/null | head -1)" ] && sleep 0.5 && return 0
    sleep 0.1
  done
  return 1
}
# finish: the exit status of `app`, or 124 when it is still running after 10 s.
finish() {
  for _ in $(seq 100); do
    if ! kill -0 "$app" 2>/dev/null; then wait "$app"; return $?; fi
    sleep 0.1
  done
  return 124
}

source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"
start_xserver 145 189 800x600x24 "$work/xvfb.log"

# --- 1. stop signals ---------------------------------------------------------------------
for sig in TERM INT HUP; do
  dir="$work/sig-$sig"
  start "$dir" "${isolate[@]}" || { fail "SIG$sig: the window did not appear"; continue; }
  # The namespace wrapper execs the program, so the pid is the program's own.
  kill -s "$sig" "$app"
  finish; rc=$?
  before=$failures
  [ "$rc" = 0 ] || fail "SIG$sig: exit status $rc, wanted 0"
  for f in "${store_files[@]}"; do [ -e "$dir/$f" ] || fail "SIG$sig: $f was not written"; done
  [ "$failures" = "$before" ] && pass "SIG$sig: saved and ended with status 0"
done

# --- 3. a read-only directory ------------------------------------------------------------
dir="$work/readonly"
mkdir "$dir" && chown 65534:65534 "$dir"
start "$dir" setpriv --reuid=65534 --regid=65534 --clear-groups || fail "read-only: the window did not appear"
chmod 555 "$dir"
kill -s TERM "$app"
finish; rc=$?
before=$failures
[ "$rc" = 0 ] || fail "read-only: exit status $rc, wanted 0"
for f in "${store_files[@]}"; do
  grep -qx "could not save $f: Permission denied" "$dir.out" || fail "read-only: no line for $f"
done
[ "$failures" = "$before" ] && pass "read-only: $(grep -c 'could not save' "$dir.out") failed saves named"

# --- 2. the display goes away ------------------------------------------------------------
dir="$work/display-lost"
start "$dir" "${isolate[@]}" || fail "display lost: the window did not appear"
sleep 1
kill -9 "${pids[0]}" 2>/dev/null  # the X server
finish; rc=$?
before=$failures
[ "$rc" = 1 ] || fail "display lost: exit status $rc, wanted 1"
for f in "${store_files[@]}"; do [ -e "$dir/$f" ] || fail "display lost: $f was not written"; done
[ "$failures" = "$before" ] && pass "display lost: saved and ended with status 1"

[ "$failures" = 0 ] && { echo "PASS"; exit 0; }
echo "$failures failure(s)"; exit 1
