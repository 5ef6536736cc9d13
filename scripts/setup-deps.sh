#!/usr/bin/env bash
# Installs the Debian packages Cratewise needs, in three sets, each including the ones before it:
#   run   to build and run the program
#   test  to run the test suite
#   ci    for CI: the sanitizer and fuzzing compiler, the formatter, benchmarks, and the
#         package checks
# Usage: setup-deps.sh [run|test|ci]   (default: run)
# Only what is missing is installed; `apt-get update` runs only when a package cannot be found.
set -euo pipefail

run=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev libsqlite3-dev libcups2-dev libxcb1-dev
    # Qt's own dialogs (print, save, colours) in the user's language.
    qt6-translations-l10n
    # Liberation Sans has the metrics the windows were sized for; the others draw what it
    # lacks. DejaVu draws Arabic (fontconfig may settle for Liberation instead, so it is named
    # here); WenQuanYi Micro Hei covers Chinese, Japanese and Korean in 5 MB (Han characters
    # in their Chinese forms; fonts-noto-cjk has each language's own, at 91 MB); Symbola
    # draws emoji from outlines, so they show on screen, on paper and in a PDF alike (Qt
    # draws a colour bitmap emoji font blank in a PDF).
    fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei fonts-symbola
    # Noto draws the scripts the others lack (Thai, Devanagari, Tamil and more), shaped.
    fonts-noto-core
    # The statistics window's charts.
    qt6-charts-dev
    # Qt Charts' CMake package needs Qt OpenGL's, which Debian ships on its own.
    libqt6opengl6-dev
    # Without it Qt falls back to plain X cursors.
    libxcursor1
)
test=(
    libgtest-dev
    # The end-to-end runs: a virtual X server, a window manager and input from outside.
    xvfb xauth xdotool openbox x11-utils
    # GNOME's window manager, for what GNOME users meet (taskbar, focus after a box closes).
    mutter
    # The printing tests start a scheduler of their own; no printer driver package is
    # installed, since the PDF one adds a queue to the system's scheduler and may make it
    # the default printer.
    cups-daemon cups-client
    poppler-utils
    librsvg2-bin
    # Catalogues written by the sqlite3 program, as a user's other tools write them.
    sqlite3
    # The catalogue file type as file managers see it: the MIME cache and GLib's reading of it.
    shared-mime-info libglib2.0-bin
)
ci=(
    clang libclang-rt-14-dev clang-format
    libbenchmark-dev python3
    # Checks of the desktop entry, the metainfo and the .deb, and a clean system to install
    # the .deb into.
    desktop-file-utils appstream lintian debootstrap
    # Benchmarks (bench/): the screen driver's keystrokes (XTest) and the write-back sync count.
    libxcb-xtest0-dev strace
)
# To test: strace counts the syncs of the window's write-backs.
test+=(strace)
# To test: what a screen reader is told needs a D-Bus session with the accessibility bus.
test+=(dbus-daemon dbus-bin at-spi2-core)

set_name=${1:-run}
case "$set_name" in
run) packages=("${run[@]}") ;;
test) packages=("${run[@]}" "${test[@]}") ;;
ci) packages=("${run[@]}" "${test[@]}" "${ci[@]}") ;;
*)
    echo "usage: $0 [run|test|ci]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
# Recommends stay out: cups-daemon's would bring cups-browsed, which adds queues for the
# printers it finds on the network.
install=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y
    --no-install-recommends "${missing[@]}")
if ! "${install[@]}"; then
    "${sudo[@]}" apt-get update
    "${install[@]}"
fi
