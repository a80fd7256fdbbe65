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

harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# table_rows: the rows the table of window `wid` shows now, read from a screenshot.
table_rows() {
  /usr/bin/python3 - "$harness_dir/../e2e" "$wid" <<'PY'
import subprocess, sys
sys.path.insert(0, sys.argv[1])
import screen
geo = dict(f.split("=") for f in subprocess.run(["xdotool", "getwindowgeometry", "--shell", sys.argv[2]],
                                                capture_output=True, text=True, check=True).stdout.split())
shot = screen.Shot((int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"])))
print(len(screen.row_bands(shot, 32)))  # below the toolbar and the header
PY
}

# paste_file FILE ROWS: puts FILE on the clipboard and pastes it into window `wid` until its
# table shows ROWS rows; up to three tries. Ctrl is held across frames, as a hand does it:
# a quick chord can fall between two frames of a busy program. Returns 1 when the rows
# never showed.
paste_file() {
  xclip -selection clipboard -quiet -i "$1" >/dev/null 2>&1 &
  local clip=$! shown=1
  pids+=($clip)
  for _ in $(seq 50); do  # until xclip owns the clipboard
    [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$(cat "$1")" ] && break
    sleep 0.1
  done
  xdotool mousemove --window "$wid" 300 120
  sleep 0.3
  for _ in 1 2 3; do
    xdotool keydown ctrl; sleep 0.1; xdotool key v; sleep 0.1; xdotool keyup ctrl
    for _ in $(seq 20); do
      [ "$(table_rows 2>/dev/null)" = "$2" ] && { shown=0; break 2; }
      sleep 0.3
    done
    echo "note: the paste did not show $2 rows; again"
  done
  kill "$clip" 2>/dev/null
  return $shown
}
