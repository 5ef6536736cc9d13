#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo as desktops and software centres
# read them. Any error fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# SingleMainWindow is a desktop entry key that newer validators know; Debian 12's
# validator predates it and calls it an unknown key. That one complaint is let through, and
# nothing else.
out=$(desktop-file-validate resources/cratewise.desktop 2>&1) || true
errors=$(grep -v 'key "SingleMainWindow" in group "Desktop Entry", but keys extending' <<<"$out" |
    grep -E "error" || true)
[ -n "$out" ] && echo "$out"
if [ -n "$errors" ]; then
    echo "FAIL: desktop-file-validate resources/cratewise.desktop" >&2
    exit 1
fi

appstreamcli validate --no-net --explain resources/io.github.cratewise.Cratewise.metainfo.xml
echo "PASS: the desktop entry and the metainfo are valid"
