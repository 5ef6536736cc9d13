#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo as desktops and software centres
# read them. Any error fails.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every message of the validator counts: a hint or a warning fails as an error does.
if ! out=$(desktop-file-validate resources/cratewise.desktop 2>&1) || [ -n "$out" ]; then
    echo "$out"
    echo "FAIL: desktop-file-validate resources/cratewise.desktop" >&2
    exit 1
fi

appstreamcli validate --no-net --explain resources/io.github.cratewise.Cratewise.metainfo.xml
echo "PASS: the desktop entry and the metainfo are valid"
