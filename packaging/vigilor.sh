#!/bin/sh
# Starts Vigilor in the user's data directory ($XDG_DATA_HOME/vigilor, by default
# ~/.local/share/vigilor), where it keeps its six files; the directory is made on first start.
set -e
case "${XDG_DATA_HOME:-}" in
    /*) data_home="$XDG_DATA_HOME" ;;
    *) data_home="${HOME:?HOME is not set}/.local/share" ;;
esac
mkdir -p "$data_home"
mkdir -p -m 700 "$data_home/vigilor"
cd "$data_home/vigilor"
exec @VIGILOR_PROGRAM@ "$@"
