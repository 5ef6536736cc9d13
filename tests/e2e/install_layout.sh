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
         share/metainfo/io.github.cratewise.Cratewise.metainfo.xml \
         share/man/man1/cratewise.1.gz share/doc/cratewise/copyright \
         share/icons/hicolor/scalable/apps/cratewise.svg \
         share/icons/hicolor/48x48/apps/cratewise.png \
         share/icons/hicolor/64x64/apps/cratewise.png \
         share/icons/hicolor/128x128/apps/cratewise.png; do
    [ -e "$prefix/$f" ] || { echo "FAIL: $f is not installed"; exit 1; }
done
grep -q '^Exec=cratewise' "$prefix/share/applications/cratewise.desktop" || { echo "FAIL: desktop entry"; exit 1; }
# Each bitmap icon is a PNG of the size its folder names (width and height in its header).
for size in 48 64 128; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/cratewise.png"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] &&
        [ "$(od -An -tu4 --endian=big -j16 -N8 "$png" | xargs)" = "$size $size" ] ||
        { echo "FAIL: ${size} pixel icon"; exit 1; }
done
zcat "$prefix/share/man/man1/cratewise.1.gz" | grep -q '^\.TH CRATEWISE 1' || { echo "FAIL: manual page"; exit 1; }
echo "PASS: installed layout complete"
