#!/usr/bin/env bash
# Runs the real program under a virtual X server with a compositor:
#   1. without a display it says "Error: ..." on stderr and exits 1;
#   2. in a directory it cannot write, with no threat.conf, it says "error: ..." on stdout
#      and exits 1 before any window;
#   3. the window appears, a pasted three-line Local list makes three pilots, a
#      WM_DELETE_WINDOW close saves them and the default size, and the process exits 0;
#   4. under a window manager (openbox, which scripts/install.sh installs) the window is kept
#      above others; with on_top false in threat.conf it opens at the normal level; with a
#      width of 0 it opens at its minimum width and the program runs and saves as usual.
#      Without openbox these checks cannot run: the test says so and ends as skipped (77).
# A screenshot of the window goes to ARTIFACTS/window.png. The program runs in its own
# network namespace, so its lookups fail at once and no real service is ever contacted.
# Usage: window_test.sh VIGILOR WM_CLOSE ARTIFACTS
set -u
vigilor=$(realpath "$1"); wm_close=$(realpath "$2"); artifacts=$3
mkdir -p "$artifacts"
for tool in Xvfb xcompmgr xdotool xclip import xdpyinfo python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
isolate=(unshare -rn)
"${isolate[@]}" true 2>/dev/null || { echo "SKIP: cannot make a network namespace"; exit 77; }

source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# --- 1. no display -------------------------------------------------------------------
mkdir "$work/nodisplay"
(cd "$work/nodisplay" && env -u DISPLAY -u WAYLAND_DISPLAY "${isolate[@]}" "$vigilor" >out 2>err)
rc=$?
[ "$rc" = 1 ] || fail "no display: exit status $rc, wanted 1"
grep -q '^Error: .' "$work/nodisplay/err" || fail "no display: stderr was '$(cat "$work/nodisplay/err")'"
[ ! -s "$work/nodisplay/out" ] || fail "no display: stdout not empty: $(cat "$work/nodisplay/out")"
[ "$failures" = 0 ] && pass "no display: $(head -1 "$work/nodisplay/err")"

# --- the X server ----------------------------------------------------------------------
source "$(dirname "${BASH_SOURCE[0]}")/xserver.sh"
start_xserver 91 140 1024x768x24 "$work/xvfb.log"

# --- 2. unwritable directory -----------------------------------------------------------
mkdir "$work/readonly"
chmod 555 "$work/readonly"
as_other=()
if [ "$(id -u)" = 0 ]; then
  as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
fi
(cd "$work/readonly" && "${as_other[@]}" "$vigilor" >"$work/ro.out" 2>"$work/ro.err")
rc=$?
before=$failures
[ "$rc" = 1 ] || fail "unwritable: exit status $rc, wanted 1"
grep -q '^error: .' "$work/ro.out" || fail "unwritable: stdout was '$(cat "$work/ro.out")'"
[ ! -e "$work/readonly/threat.conf" ] || fail "unwritable: threat.conf appeared"
[ -z "$(xdotool search --name 'Vigilor v1.1.1' 2>/dev/null)" ] || fail "unwritable: a window opened"
[ "$failures" = "$before" ] && pass "unwritable: $(head -1 "$work/ro.out")"

# --- 3. paste and close ------------------------------------------------------------------
run="$work/run"
start_program "$run"
if [ -z "$wid" ]; then
  fail "the window did not appear"; cat "$run/out" "$run/err"; exit 1
fi
pass "window $wid appeared: $(xdotool getwindowgeometry "$wid" | tr '\n' ' ')"

timeout 10 xprop -id "$wid" WM_NORMAL_HINTS | grep -q 'minimum size: 50 by 100' || fail "minimum size is not 50 x 100"
timeout 10 xprop -id "$wid" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "no 32 x 32 window icon"

printf 'Alpha One\r\nBravo-Two\r\nCharlie D'"'"'Three\r\n' >"$work/local.txt"
paste_file "$work/local.txt" 3 || fail "the pasted Local did not show three rows"
timeout 20 import -window root "$artifacts/window.png" 2>/dev/null || fail "screenshot failed"
timeout 20 import -window "$wid" "$artifacts/window-only.png" 2>/dev/null
# Under the compositor the grey root shows through the panels: an opaque window would
# give about 19 here (panel grey over the clear colour), a transparent one about 50.
level=$(convert "$artifacts/window.png" -format '%[fx:int(255*p{700,180}.r)]' info: 2>/dev/null)
if [ -n "$level" ] && [ "$level" -gt 35 ] && [ "$level" -lt 80 ]; then
  pass "transparent: the desktop shows through (red level $level)"
else
  fail "transparency: red level '$level' at (700,180), wanted 36..79"
fi

close_program
[ "$rc" = 0 ] || fail "close: exit status $rc, wanted 0"

for name in "Alpha One" "Bravo-Two" "Charlie D'Three"; do
  grep -qF "\"$name\"" "$run/pilots.json" 2>/dev/null || fail "pilots.json lacks $name"
done
grep -qE '"width": 720\b' "$run/threat.conf" || fail "threat.conf width is not 720"
grep -qE '"height": 200\b' "$run/threat.conf" || fail "threat.conf height is not 200"
for f in standings.json corporation_map.dat alliance_map.dat ship_map.dat; do
  [ -e "$run/$f" ] || fail "$f was not written"
done
# --- 4. window level and size from threat.conf, under a window manager -------------------
# wait_for COMMAND...: runs COMMAND every 0.1 s until it succeeds (0) or 10 s pass (1).
wait_for() {
  local _
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
# wm_running: a window manager has announced itself on the root window.
wm_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}
# managed: the window manager has taken window `wid` in (it sets the frame's extents).
managed() {
  xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}
# above: the window manager keeps window `wid` above others.
above() {
  xprop -id "$wid" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE
}
# painted: window `wid` shows a frame of the program's: a point inside it no longer shows the
# screen's background (the bottom right corner), as it does until the first frame is drawn.
painted() {
  # shellcheck disable=SC2034  # set by the eval below
  local WINDOW X Y WIDTH HEIGHT SCREEN levels
  eval "$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null)"
  [ -n "${X:-}" ] || return 1
  levels=$(convert x:root -format "%[fx:int(255*p{$((X + 5)),$((Y + 5))}.r)] %[fx:int(255*p{w-1,h-1}.r)]" info: 2>/dev/null)
  [ -n "$levels" ] && [ "${levels% *}" != "${levels#* }" ]
}
# start_managed DIR: starts the program in DIR and waits until the window manager has its
# window and the program has drawn in it (it takes its size from its first frame).
start_managed() {
  start_program "$1"
  [ -n "$wid" ] || return
  wait_for managed || fail "$1: the window manager did not take the window in"
  wait_for painted || fail "$1: the program drew nothing in its window"
}
# settings DIR SED-SCRIPT: DIR's threat.conf is the default one changed by SED-SCRIPT.
settings() {
  mkdir -p "$1"
  sed -E "$2" "$run/threat.conf" >"$1/threat.conf"
}
wm_skipped=""
if ! command -v openbox >/dev/null; then
  wm_skipped="openbox is not installed (scripts/install.sh installs it)"
else
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  pids+=($wm)
  wait_for wm_running || { fail "openbox did not start: $(head -3 "$work/openbox.log")"; }
  start_managed "$work/managed"
  if [ -n "$wid" ] && wait_for above; then
    pass "the window manager keeps the window above others"
  else
    fail "no _NET_WM_STATE_ABOVE under openbox"
  fi
  close_program

  # A restart with on_top false opens at the normal level, as the toolbar's toggle shows it.
  settings "$work/below" 's/"on_top": true/"on_top": false/'
  start_managed "$work/below"
  if [ -z "$wid" ]; then
    fail "on_top false: the window did not appear"
  elif xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; then
    fail "on_top false: the window opened above others"
  else
    pass "on_top false: the window opens at the normal level"
    timeout 20 import -window "$wid" "$artifacts/window-below.png" 2>/dev/null  # the toggle unselected
  fi
  close_program
  grep -qE '"on_top": false' "$work/below/threat.conf" || fail "on_top false: not written back"

  # A stored width of 0 is no size a window can have: the window opens at its minimum width.
  settings "$work/narrow" 's/"width": [0-9]+/"width": 0/'
  start_managed "$work/narrow"
  if [ -z "$wid" ]; then
    fail "width 0: the window did not appear: $(head -2 "$work/narrow/err")"
  else
    geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
    width=${geometry%x*}
    if [ -n "$width" ] && [ "$width" -ge 50 ] && [ "$width" -le 60 ]; then
      pass "width 0: the window opens $geometry"
    else
      fail "width 0: window geometry '$geometry', wanted 50 wide"
    fi
  fi
  close_program
  [ "$rc" = 0 ] || fail "width 0: exit status $rc, wanted 0"
  stored=$(sed -nE 's/.*"width": ([0-9]+).*/\1/p' "$work/narrow/threat.conf")
  [ -n "$stored" ] && [ "$stored" -ge 50 ] || fail "width 0: threat.conf width is '$stored' after the run, wanted the window's width"
  grep -qE '"height": 200\b' "$work/narrow/threat.conf" || fail "width 0: threat.conf height is not 200"
  kill "$wm" 2>/dev/null
fi

[ -s "$run/err" ] && echo "program stderr: $(head -5 "$run/err")"
echo "program stdout (first lines):"; head -5 "$run/out"
cp "$run/threat.conf" "$run/pilots.json" "$artifacts/" 2>/dev/null

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
if [ -n "$wm_skipped" ]; then
  echo "SKIP: the checks under a window manager (window kept above others, on_top false, width 0) did not run: $wm_skipped"
  exit 77
fi
echo "PASS"; exit 0
