#!/bin/sh
# check-display.sh [COMMAND]: says, before anything is built, when the window cannot open here,
# in the words the program itself uses. Exit status 1 then, else 0.
command=${1:-cratewise}
# xvfb-run is not in the run set: Debian's xvfb package gives it.
advice="run it on a desktop, or install Debian's xvfb package and run it under a virtual X server: xvfb-run -a $command"

# Platforms other than X11 (offscreen, Wayland, a frame buffer) are left to Qt to judge.
case "${QT_QPA_PLATFORM:-xcb}" in
xcb | xcb:*) ;;
*) exit 0 ;;
esac

if [ -z "${DISPLAY:-}" ]; then
    # Unset, Qt may pick Wayland by itself in a Wayland session.
    if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
        exit 0
    fi
    echo "cratewise: no display found (DISPLAY is not set); $advice" >&2
    exit 1
fi
# Where xdpyinfo is installed it can tell whether the X server answers.
if command -v xdpyinfo >/dev/null 2>&1 && ! xdpyinfo >/dev/null 2>&1; then
    if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ]; then
        exit 0
    fi
    echo "cratewise: no X server answers at DISPLAY=$DISPLAY; $advice" >&2
    exit 1
fi
exit 0
