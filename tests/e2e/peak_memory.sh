#!/usr/bin/env bash
# A timed run, not a test: the whole program's peak memory (VmHWM) with a store of STORE
# synchronised pilots in pilots.json and a paste of BOARD of them, under Xvfb, in its own
# network namespace (the pilots are fresh, so nothing is looked up).
# Usage: peak_memory.sh VIGILOR [STORE] [BOARD] [SCREENSHOT.png]
set -u
vigilor=$(realpath "$1"); store=${2:-100000}; board=${3:-2000}
work=$(mktemp -d); pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/fresh_pilots.py" "$work/pilots.json" "$store"
display=:$(( 191 + RANDOM % 50 ))
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp -noreset >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
(cd "$work" && exec unshare -rn "$vigilor" >"$work/out" 2>&1) & app=$!; pids+=($app)
wid=""
for _ in $(seq 300); do
  wid=$(xdotool search --onlyvisible --name '^Vigilor v1\.1\.1$' 2>/dev/null | head -1); [ -n "$wid" ] && break; sleep 0.1
done
pid=$(pgrep -P "$app" vigilor || echo "$app")
sleep 1
echo "store $store pilots, before the paste: $(grep -E 'VmHWM|VmRSS' /proc/$pid/status | tr -s ' \n' ' ')"
seq -f 'Pilot %06g' 1 "$board" >"$work/clip.txt"
xclip -selection clipboard -quiet -i "$work/clip.txt" >/dev/null 2>&1 & pids+=($!)
sleep 0.3
xdotool mousemove --window "$wid" 500 300; sleep 0.2
xdotool keydown ctrl; sleep 0.1; xdotool key v; sleep 0.1; xdotool keyup ctrl
sleep 4
xdotool mousemove --window "$wid" 500 320; sleep 1
[ -n "${4:-}" ] && import -window root "$4"
echo "board $board pilots, after the paste: $(grep -E 'VmHWM|VmRSS' /proc/$pid/status | tr -s ' \n' ' ')"
