#!/usr/bin/env bash
# Runs the desktop tests under a virtual X server: "clipboard" runs the watcher's tests;
# "alerts" runs the alert's tests with dunst on a private session bus, then against a stand-in
# service that hangs on another, then once more with no session bus at all.
# Usage: run.sh DESKTOP_TESTS clipboard|alerts
set -u
tests=$(realpath "$1"); mode=$2
tools=(Xvfb xclip xdpyinfo)
[ "$mode" = alerts ] && tools+=(dunst dunstctl dbus-run-session dbus-send)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
pids=()
work=$(mktemp -d)
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb/xserver.sh"
start_xserver 200 240 800x600x24 "$work/xvfb.log"

if [ "$mode" = clipboard ]; then
  "$tests" --gtest_filter='Watched.*:ClipboardWatcherStart.*'
  exit $?
fi

# The daemon on a bus of its own, the tests beside it.
dbus-run-session -- bash -c '
  dunst >"$1/dunst.log" 2>&1 &
  daemon=$!
  # Asked without activating it (dunstctl would start a second daemon through the bus).
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  "$2" --gtest_filter="Alerts.*"
  rc=$?
  kill $daemon
  exit $rc' alerts "$work" "$tests"
rc=$?
[ "$rc" = 0 ] || { echo "dunst's log:"; cat "$work/dunst.log"; exit "$rc"; }
# A service that hangs: the tests' own stand-in owns the name on a bus without dunst.
VIGILOR_STANDIN_BUS=1 dbus-run-session -- "$tests" --gtest_filter='HungService.*' || exit
VIGILOR_NO_NOTIFICATIONS=1 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  "$tests" --gtest_filter='AlertsWithoutService.*'
