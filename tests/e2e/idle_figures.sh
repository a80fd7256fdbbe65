#!/usr/bin/env bash
# A measurement, not a test: the processor time an idle window costs with a full board. The
# store holds STORE synchronised pilots (pilots.json) and a few corporation and alliance
# standings; BOARD of them are pasted, then after the paste has settled nothing arrives and the
# program's user + system time (/proc/PID/stat) is read over SECONDS. Runs under Xvfb in its
# own network namespace (the pilots are fresh, so nothing is looked up).
# SETTLE (seconds, 60 unless given) is the wait after the paste before the measurement: for a
# minute after a paste the Seen texts change every second, so the window draws every second.
# With CALLGRIND=OUT the program runs under valgrind's callgrind with instrumentation off until
# the paste has settled, then on for SECONDS: OUT receives the profile of the idle frames.
# Usage: idle_figures.sh VIGILOR [BOARD] [SECONDS] [STORE]   (a Release build)
set -u
vigilor=$(realpath "$1"); board=${2:-2000}; seconds=${3:-60}; store=${4:-10000}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d); pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
/usr/bin/python3 "$here/fresh_pilots.py" "$work/pilots.json" "$store"
/usr/bin/python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
standings = {"pilots": {"Pilot 000007": ["Terrible", "Ignored"]},
             "corporations": {f"Corporation {c}": ["Bad", "Visible"] for c in range(0, 500, 7)},
             "alliances": {f"Alliance {a}": ["LightBlue", "Visible"] for a in range(0, 50, 9)}}
open(f"{work}/standings.json", "w").write(json.dumps(standings, indent=2))
PY
/usr/bin/python3 -c "import sys; sys.path.insert(0, '$here'); import check_files
check_files.write_conf('$work/threat.conf', 720, 300, transparent=False)"
source "$here/../xvfb/xserver.sh"
start_xserver 331 370 1280x720x24 "$work/xvfb.log"

if [ -n "${CALLGRIND:-}" ]; then
  (cd "$work" && exec unshare -rn valgrind --tool=callgrind --instr-atstart=no \
      --callgrind-out-file="$work/callgrind.out" "$vigilor" >"$work/out" 2>&1) &
else
  (cd "$work" && exec unshare -rn "$vigilor" >"$work/out" 2>&1) &
fi
app=$!; pids+=($app)
wid=""
for _ in $(seq 600); do
  wid=$(xdotool search --onlyvisible --name '^Vigilor v' 2>/dev/null | head -1); [ -n "$wid" ] && break; sleep 0.1
done
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$work/out"; exit 1; }
pid=$(pgrep -n -P "$app" || echo "$app")  # unshare execs, valgrind too; the program is the last
sleep 2
seq -f 'Pilot %06g' 1 "$board" >"$work/clip.txt"
xclip -selection clipboard -quiet -i "$work/clip.txt" >/dev/null 2>&1 & pids+=($!)
sleep 0.3
xdotool mousemove --window "$wid" 500 150; sleep 0.2
xdotool keydown ctrl; sleep 0.1; xdotool key v; sleep 0.1; xdotool keyup ctrl
xdotool mousemove 1270 710  # off the window: no hover, no events
sleep "${SETTLE:-60}"  # the paste, the lookups' attempts and the first frames after them (longer under valgrind)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
[ -n "${CALLGRIND:-}" ] && callgrind_control -i on "$pid" >/dev/null
before=$(cpu_ticks "$pid")
sleep "$seconds"
after=$(cpu_ticks "$pid")
[ -n "${CALLGRIND:-}" ] && callgrind_control -i off "$pid" >/dev/null
[ -n "${SCREENSHOT:-}" ] && import -window "$wid" "$SCREENSHOT"
ms=$(( (after - before) * 1000 / $(getconf CLK_TCK) ))
echo "board $board of store $store pilots: $ms ms of processor time in $seconds s ($(( ms * 1000 / seconds )) us a second)"
if [ -n "${CALLGRIND:-}" ]; then
  callgrind_control -d "$pid" >/dev/null; sleep 1
  kill "$app"; wait "$app" 2>/dev/null
  cp "$work"/callgrind.out* "$(dirname "$CALLGRIND")/" 2>/dev/null
  ls "$work"/callgrind.out* | head -5
  f=$(ls -S "$work"/callgrind.out* | head -1); cp "$f" "$CALLGRIND"
fi
