#!/usr/bin/env bash
# Checks the package that `make deb` built:
#   scripts/check-deb.sh [--install] [DEB]
#   scripts/check-deb.sh --reproducible
# lintian must find no error in it, and it must hold what an installed Cratewise needs.
# With --install (root only), it is also installed with apt into a fresh Debian 12 made by
# debootstrap, as a user would install it, and started there.
# With --reproducible, the package is built twice from nothing (`make deb` after removing
# build-deb) and the two must be the same, byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --reproducible ]; then
    first=$(mktemp -d /tmp/cratewise-deb-first-XXXXXX)
    trap 'rm -rf "$first"' EXIT
    for build in 1 2; do
        echo "Building the package from nothing ($build of 2)"
        rm -rf build-deb
        make deb >"$first/build$build.log" 2>&1 || {
            tail -n 40 "$first/build$build.log" >&2
            echo "FAIL: make deb" >&2
            exit 1
        }
        [ "$build" = 2 ] || cp build-deb/package/cratewise_*.deb "$first/"
    done
    deb=$(ls build-deb/package/cratewise_*.deb)
    if ! cmp "$first/$(basename "$deb")" "$deb"; then
        echo "FAIL: two builds of the same commit differ" >&2
        exit 1
    fi
    echo "PASS: two builds of the package are the same, byte for byte ($(sha256sum <"$deb" | cut -c1-16))"
    exit 0
fi

install=false
if [ "${1:-}" = --install ]; then
    install=true
    shift
fi
deb=${1:-$(ls build-deb/package/cratewise_*.deb 2>/dev/null | head -n 1)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
    echo "No package to check: run make deb first" >&2
    exit 2
fi
echo "Checking $deb"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Errors fail; warnings and notes are shown.
if ! report=$(lintian --fail-on error --display-info "$deb" 2>&1); then
    echo "$report" >&2
    fail "lintian"
fi
grep -v "running with root privileges" <<<"$report" || true

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/cratewise ./usr/share/cratewise/CW10.hlp \
    "./usr/share/cratewise/report/cw data screen by artist.rpt" \
    "./usr/share/cratewise/report/cw datascreen by title.rpt" \
    ./usr/share/applications/cratewise.desktop ./usr/share/mime/packages/cratewise.xml \
    ./usr/share/metainfo/io.github.cratewise.Cratewise.metainfo.xml \
    ./usr/share/man/man1/cratewise.1.gz ./usr/share/doc/cratewise/copyright \
    ./usr/share/icons/hicolor/scalable/apps/cratewise.svg \
    ./usr/share/icons/hicolor/48x48/apps/cratewise.png \
    ./usr/share/icons/hicolor/64x64/apps/cratewise.png \
    ./usr/share/icons/hicolor/128x128/apps/cratewise.png; do
    grep -qF " $f" <<<"$contents" || fail "$f is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
# libqt6charts6 draws the statistics window; dpkg-shlibdeps finds it among the linked libraries.
for d in libqt6svg6 libqt6widgets6 libqt6charts6 libsqlite3-0 libcups2 fonts-liberation2; do
    grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
# Noto draws Thai, Devanagari, Tamil and the other scripts the rest lack.
for r in fonts-noto-core fonts-symbola; do
    grep -q "\b$r\b" <<<"$recommends" || fail "Recommends lacks $r: $recommends"
done
echo "PASS: lintian has no errors; the package holds the program, its data and its desktop files"

$install || exit 0
[ "$(id -u)" -eq 0 ] || fail "--install needs root (debootstrap and chroot)"

root=$(mktemp -d /tmp/cratewise-deb-check-XXXXXX)
cleanup() {
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
echo "Making a fresh Debian 12 in $root"
debootstrap --variant=minbase bookworm "$root" >"$root.log" 2>&1 || {
    cat "$root.log" >&2
    rm -f "$root.log"
    fail "debootstrap"
}
rm -f "$root.log"
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$(basename "$deb")" \
    >"$root/tmp/apt.log" 2>&1 || {
    cat "$root/tmp/apt.log" >&2
    fail "apt-get install of the package"
}
missing=$(in_root ldd /usr/bin/cratewise | grep "not found" || true)
[ -z "$missing" ] || fail "libraries not found: $missing"

# It starts: on the offscreen platform it opens its window on a new catalogue in the current
# folder and runs until stopped.
in_root sh -c 'mkdir -p /tmp/start && cd /tmp/start &&
    QT_QPA_PLATFORM=offscreen timeout 10 cratewise >/tmp/start.log 2>&1; echo $? >/tmp/start.rc'
rc=$(cat "$root/tmp/start.rc")
[ "$rc" = 124 ] || {
    cat "$root/tmp/start.log" >&2
    fail "cratewise ended with status $rc instead of running"
}
[ -f "$root/tmp/start/Cratewise Data.cwf" ] || fail "cratewise made no catalogue"
echo "PASS: apt installs the package on a fresh Debian 12 and Cratewise starts there"
