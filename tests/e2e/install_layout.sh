#!/usr/bin/env bash
# cmake --install into a fresh prefix lays out what an installed Cratewise needs.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/cratewise share/cratewise/CW10.hlp \
         "share/cratewise/report/cw data screen by artist.rpt" \
         "share/cratewise/report/cw datascreen by title.rpt" \
         share/applications/cratewise.desktop \
         share/icons/hicolor/scalable/apps/cratewise.svg; do
    [ -e "$prefix/$f" ] || { echo "FAIL: $f is not installed"; exit 1; }
done
grep -q '^Exec=cratewise' "$prefix/share/applications/cratewise.desktop" || { echo "FAIL: desktop entry"; exit 1; }
echo "PASS: installed layout complete"
