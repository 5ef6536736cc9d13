#!/usr/bin/env bash
# First start in an empty folder: the main window appears, File > Exit from the keyboard ends
# the program with status 0, and the catalogue file is there.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_lib.sh"
exe=$1

e2e_need Xvfb xdotool
work=$(mktemp -d)
trap 'e2e_stop_display; rm -rf "$work"' EXIT
e2e_start_display

cd "$work"
"$exe" >"$work/out.log" 2>&1 &
pid=$!

id=$(e2e_wait_window "Cratewise 1.0" 30) || { echo "FAIL: no main window"; cat "$work/out.log"; exit 1; }
# The window shows before the catalogue is made; give the start-up a moment to finish.
for _ in $(seq 1 100); do
    [ -f "$work/Cratewise Data.cwf" ] && break
    sleep 0.1
done
[ -f "$work/Cratewise Data.cwf" ] || { echo "FAIL: no catalogue file after start"; exit 1; }

# A loaded machine may take a moment to give the window the focus; try a few times.
for attempt in 1 2 3 4 5; do
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    sleep 0.5
    xdotool key --clearmodifiers alt+f
    sleep 0.5
    xdotool key --clearmodifiers e
    for _ in $(seq 1 30); do
        kill -0 "$pid" 2>/dev/null || break 2
        sleep 0.1
    done
    xdotool key --clearmodifiers Escape Escape 2>/dev/null || true
done
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo "FAIL: File > Exit did not end the program"
    exit 1
fi
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$work/out.log"; exit 1; }
[ "$(head -c 15 "$work/Cratewise Data.cwf")" = "SQLite format 3" ] || { echo "FAIL: not a catalogue"; exit 1; }
echo "PASS: main window shown, File > Exit ended the program, catalogue created"
