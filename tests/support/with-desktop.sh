#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with a real window manager
# (openbox), then stops both. DISPLAY is set for the command; the display
# number is chosen by Xvfb, so several runs can go on side by side.
# Usage: with-desktop.sh [--size WxH] command [args...]
set -euo pipefail
size=1024x768
if [ "${1:-}" = --size ]; then size=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: $0 [--size WxH] command [args...]" >&2; exit 2; }

work=$(mktemp -d)
cleanup() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb and openbox; false when openbox did not come up on that display.
# Xvfb servers started side by side sometimes hand out a display that openbox
# then cannot open, so a failed start is retried on a new server.
start_desktop() {
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    # -wr: a white root. A window shows what lies under it until its first
    # paint, and the default root's black-and-white weave reads as text in a
    # test's screenshot.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -wr -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 20 number <"$work/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$number"

    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    # The window manager is ready once it has announced itself on the root
    # window; a loaded machine may take some seconds.
    for _ in $(seq 1 400); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.05
    done
    kill "$wm" "$xvfb" 2>/dev/null || true
    wait "$wm" "$xvfb" 2>/dev/null || true
    wm="" xvfb=""
    return 1
}

started=false
for _ in 1 2 3 4 5; do
    if start_desktop; then started=true; break; fi
done
$started || { echo "openbox did not start:" >&2; cat "$work/openbox.log" >&2; exit 1; }

export QT_QPA_PLATFORM=xcb
set +e
"$@"
status=$?
exit $status
