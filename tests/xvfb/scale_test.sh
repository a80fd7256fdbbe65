#!/usr/bin/env bash
# The program on a screen of 96 and of 192 dots per inch (the X resource Xft.dpi, set with
# xrdb on the test's own X server): at 192 the window is twice as large in pixels and its
# text twice as tall, while threat.conf keeps the size in points. Screenshots of both go to
# ARTIFACTS/scale-96.png and ARTIFACTS/scale-192.png.
# Usage: scale_test.sh VIGILOR WM_CLOSE ARTIFACTS
set -u
vigilor=$(realpath "$1"); wm_close=$(realpath "$2"); artifacts=$3
here=$(dirname "${BASH_SOURCE[0]}")
mkdir -p "$artifacts"
for tool in Xvfb xcompmgr xdotool xrdb import convert xdpyinfo python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
isolate=(unshare -rn)
"${isolate[@]}" true 2>/dev/null || { echo "SKIP: cannot make a network namespace"; exit 77; }

source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

source "$here/xserver.sh"
start_xserver 141 190 2048x1200x24 "$work/xvfb.log"

light_blue="173 216 230"  # the toolbar's "rendered" and "known" counts
declare -A text_height window_width
for dpi in 96 192; do
  echo "Xft.dpi: $dpi" | xrdb -override
  dir="$work/dpi$dpi"
  start_program "$dir"
  if [ -z "$wid" ]; then
    fail "$dpi dpi: the window did not appear: $(head -2 "$dir/err")"
    continue
  fi
  # Under load the first frames may come late: look again until the toolbar shows.
  for _ in $(seq 20); do
    sleep 0.5
    geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
    window_width[$dpi]=${geometry%x*}
    timeout 20 import -window "$wid" "$artifacts/scale-$dpi.png" 2>/dev/null || continue
    text_height[$dpi]=$(python3 "$here/text_height.py" "$artifacts/scale-$dpi.png" $light_blue)
    [ "${text_height[$dpi]:-0}" -gt 0 ] && break
  done
  pass "$dpi dpi: window $geometry, text ${text_height[$dpi]} pixels tall"

  close_program
  [ "$rc" = 0 ] || fail "$dpi dpi: exit status $rc, wanted 0"
  grep -qE '"width": 720\b' "$dir/threat.conf" || fail "$dpi dpi: threat.conf width is not 720 points"
  grep -qE '"height": 200\b' "$dir/threat.conf" || fail "$dpi dpi: threat.conf height is not 200 points"
done

# ratio A B: A / B with two decimals; within LOW..HIGH (hundredths) or not.
within() { [ -n "$1" ] && [ -n "$2" ] && [ "$2" -gt 0 ] && [ $(( $1 * 100 / $2 )) -ge "$3" ] && [ $(( $1 * 100 / $2 )) -le "$4" ]; }
if [ "${window_width[96]:-}" = 720 ] && [ "${window_width[192]:-}" = 1440 ]; then
  pass "the window is 720 pixels wide at 96 dpi and 1440 at 192"
else
  fail "window widths ${window_width[96]:-?} at 96 dpi and ${window_width[192]:-?} at 192, wanted 720 and 1440"
fi
if within "${text_height[192]:-}" "${text_height[96]:-}" 180 220 && [ "${text_height[96]}" -ge 8 ]; then
  pass "text is twice as tall at 192 dpi (${text_height[192]} pixels against ${text_height[96]})"
else
  fail "text ${text_height[192]:-?} pixels tall at 192 dpi against ${text_height[96]:-?} at 96, wanted twice"
fi

[ "$failures" = 0 ] && { echo "PASS"; exit 0; }
echo "$failures failure(s)"; exit 1
