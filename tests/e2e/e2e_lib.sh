# Shared steps of the end-to-end tests: a private X display and a way to find our windows.
set -euo pipefail

e2e_skip() { echo "SKIP: $*"; exit 0; }

e2e_need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || e2e_skip "$tool is not installed"
    done
}

# Starts Xvfb on a free display number and exports DISPLAY.
e2e_start_display() {
    for n in $(seq 90 140); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
            E2E_XVFB_PID=$!
            export DISPLAY=":$n"
            for _ in $(seq 1 50); do
                xdpyinfo >/dev/null 2>&1 && return 0
                [ -e "/tmp/.X11-unix/X$n" ] && sleep 0.2 && return 0
                sleep 0.1
            done
        fi
    done
    echo "FAIL: no Xvfb display could be started"
    exit 1
}

e2e_stop_display() { [ -n "${E2E_XVFB_PID:-}" ] && kill "$E2E_XVFB_PID" 2>/dev/null || true; }

# Waits up to $2 seconds for a visible window titled exactly $1; prints its id.
e2e_wait_window() {
    local title=$1 seconds=$2
    for _ in $(seq 1 $((seconds * 10))); do
        local id
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    return 1
}
