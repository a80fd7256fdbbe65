# Sourced by the GUI test scripts: a scratch directory in `work`, the child pids in `pids`
# (killed on exit, then the directory removed), fail/pass lines counted in `failures`, and the
# program started and closed in a directory of its own.
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# start_program DIR: starts `vigilor` in DIR (through `isolate`, when set) with its output in
# DIR/out and DIR/err; sets `app` (its pid) and `wid` (its window, empty when none appeared).
start_program() {
  mkdir -p "$1"
  (cd "$1" && exec "${isolate[@]}" "$vigilor" >"$1/out" 2>"$1/err") &
  app=$!
  pids+=($app)
  wid=""
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name '^Vigilor v1\.1\.1$' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
  done
}

# close_program: closes that window through `wm_close` and waits for the program; sets `rc`
# (124 when it did not end within 10 s).
close_program() {
  rc=124
  [ -n "$wid" ] && { timeout 10 "$wm_close" "$wid" || fail "wm_close could not send the message"; }
  for _ in $(seq 100); do
    if ! kill -0 "$app" 2>/dev/null; then wait "$app"; rc=$?; break; fi
    sleep 0.1
  done
}
