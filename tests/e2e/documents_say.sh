#!/bin/sh
# What the manual page, the metainfo and the README tell a user holds: Find searches Artist,
# Title or Label (never "any field"); the README names the files beside an open catalogue,
# what a fresh machine needs before `make run`, and the tests that need root.
# Usage: documents_say.sh SOURCE_DIR
set -eu
src=$1
failed=0
says() { # FILE PATTERN WHAT
    if ! tr '\n' ' ' <"$src/$1" | grep -Eq -- "$2"; then
        echo "FAIL: $1 does not say $3" >&2
        failed=1
    fi
}
never() { # FILE PATTERN WHAT
    if tr '\n' ' ' <"$src/$1" | grep -Eiq -- "$2"; then
        echo "FAIL: $1 says $3" >&2
        failed=1
    fi
}
for f in resources/cratewise.1.in resources/io.github.cratewise.Cratewise.metainfo.xml; do
    never "$f" "any +field" "that Find works by any field"
    says "$f" "find[s]? them by +artist, +title +or +label" "that Find works by artist, title or label"
done
says README.md "Cratewise Data.cwf-wal" "the -wal file's name"
says README.md "Cratewise +Data.cwf-shm" "the -shm file's name"
says README.md '`git` and `make`' "that a fresh machine needs git and make"
says README.md '`sudo` rights or a root shell' "that make run needs sudo rights or root"
says README.md "need root and are skipped otherwise" "which tests need root"
says README.md "Debian's +.xvfb. +package" "which package gives xvfb-run"
[ "$failed" = 0 ] && echo "PASS: the documents say what the program does"
exit "$failed"
