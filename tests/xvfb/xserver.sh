# Sourced by the GUI test scripts: starts Xvfb on a free display with a compositor, so
# transparent windows show what lies behind them. The caller keeps its child pids in `pids`.
# start_xserver FIRST LAST GEOMETRY LOG: exits 77 (skip) when no display number is free.
start_xserver() {
  local first=$1 last=$2 geometry=$3 log=$4 n
  display=""
  for n in $(seq "$first" "$last"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "SKIP: no free display number"; exit 77; }
  Xvfb "$display" -screen 0 "$geometry" -nolisten tcp -noreset >"$log" 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { echo "FAIL: Xvfb did not start"; cat "$log"; exit 1; }
  xcompmgr >/dev/null 2>&1 &
  pids+=($!)
}
