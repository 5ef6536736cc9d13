#!/usr/bin/env bash
# A catalogue of Thai, Tamil and Devanagari names shown in the real window prints none of
# Qt's warnings about the fonts it falls back from ("OpenType support missing ...").
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_lib.sh"
exe=$1

e2e_need Xvfb xdotool
work=$(mktemp -d)
trap 'e2e_stop_display; rm -rf "$work"' EXIT
cd "$work"
printf 'Artist,Title,Label\n%s\n%s\n%s\n' \
    "இளையராஜா,ராஜா ராஜா,எக்கோ" "बुषबा ธงไชย,रवि शंकर,लता" "ธงไชย แมคอินไตย์,บุษบา,แกรมมี่" >albums.csv
"$exe" --import albums.csv >import.log 2>&1 || { echo "FAIL: import"; cat import.log; exit 1; }

e2e_start_display
"$exe" >"$work/out.log" 2>&1 &
pid=$!
id=$(e2e_wait_window "Cratewise 1.0" 30) || { echo "FAIL: no main window"; cat "$work/out.log"; exit 1; }
# Each record shown in turn: every name is shaped and drawn.
for attempt in 1 2 3 4 5; do
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    sleep 0.5
    xdotool key --clearmodifiers F2 F2 F5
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
wait "$pid" || true
if grep -q "OpenType support missing" "$work/out.log"; then
    echo "FAIL: font warnings on stderr:"
    sort "$work/out.log" | uniq -c
    exit 1
fi
echo "PASS: Thai, Tamil and Devanagari shown with no font warning on stderr"
