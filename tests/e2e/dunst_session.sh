#!/usr/bin/env bash
# Run inside `dbus-run-session --`: starts dunst on that private session bus, waits until it
# owns the notification service's name, runs the command given, then stops dunst.
# Exits with the command's status.
# Usage: dbus-run-session -- bash dunst_session.sh DUNST_LOG COMMAND [ARGS...]
log=$1; shift
dunst >"$log" 2>&1 &
daemon=$!
# Asked without activating it (dunstctl would start a second daemon through the bus).
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q "boolean true" && break
  sleep 0.1
done
"$@"
rc=$?
kill "$daemon"
exit "$rc"
