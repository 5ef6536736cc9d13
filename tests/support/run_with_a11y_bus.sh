#!/bin/sh
# Runs a command as under a desktop with a screen reader: a private D-Bus session with the
# accessibility bus started on it, and Qt told to serve that bus. Run inside an X server.
# Usage: run_with_a11y_bus.sh COMMAND [ARG...]
set -eu
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v dbus-send >/dev/null 2>&1; then
    echo "SKIPPED: dbus-run-session or dbus-send is not installed" >&2
    exit 1
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
exec dbus-run-session -- sh -c '
    # Asking the bus its address starts it (D-Bus activation) and waits until it answers.
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null || { echo "SKIPPED: no accessibility bus (at-spi2-core)" >&2; exit 1; }
    exec "$@"' sh "$@"
