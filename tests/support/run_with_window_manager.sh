#!/bin/sh
# Runs a command on the X display in DISPLAY with openbox managing its windows, as on a
# desktop: frames, placement and focus are the window manager's. Run inside an X server.
# Usage: run_with_window_manager.sh COMMAND [ARG...]
set -eu
for tool in openbox xprop; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "SKIPPED: $tool is not installed" >&2
        exit 1
    }
done
openbox >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true' EXIT
# A window manager says it runs with a property on the root window.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || {
        echo "SKIPPED: openbox did not start" >&2
        exit 1
    }
    sleep 0.05
done
"$@"
