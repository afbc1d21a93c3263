#!/usr/bin/env bash
# Takes the screenshots in docs/ from the real window under Xvfb, with the
# simulated monitor. Needs: xvfb xdotool x11-utils openbox imagemagick (apt),
# and a built tree in build/ (another with BUILD=dir). With picture names
# (trend-long-span, ...) as arguments, takes only those. The pictures of the
# station service write in its log folder, /var/lib/pravolix: run as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
# Ends what the script started and takes back what it wrote outside $work:
# the service's files in its log folder, and that folder when it made it.
cleanup() {
    for pid in "${app:-}" "${service:-}" "${wm:-}" "${xvfb:-}"; do
        [ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; } || true
    done
    if [ -n "${logdir:-}" ] && [ -f "$work/logdir-before" ]; then
        comm -13 "$work/logdir-before" <(ls -A "$logdir" | sort) | while read -r name; do
            rm -rf "${logdir:?}/$name"
        done
    fi
    [ -z "${made_logdir:-}" ] || rmdir "$made_logdir" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
build="$(cd "${BUILD:-$root/build}" && pwd)"
cp "$build/app/Pravolix" "$work/"
cd "$work"

# Another display with XVFB_DISPLAY=:n, where :77 is taken.
display=${XVFB_DISPLAY:-:77}
# -wr: a white root, which the desktop pictures show between their windows.
Xvfb "$display" -screen 0 1400x600x24 -wr >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1

shoot() { import -window root -crop 534x167+50+50 "$root/docs/$1"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep "${3:-0.5}"; }

run() {
    printf '%b' "$1" > Pravolix.INI
    env LD_LIBRARY_PATH="$2" PRAVOLIX_SIM_CONFIG="${3:-}" ./Pravolix &
    app=$!
    sleep 2
    window=$(xdotool search --name '^Pravolix$' | head -1)
}
finish() { kill "$app"; wait "$app" 2>/dev/null || true; app=; }
# "left top right bottom" of the given windows with their window manager's
# frames, all together.
framed() {
    local id x y w h l r t b
    local -a box=(100000 100000 0 0)
    for id in "$@"; do
        read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $NF}
            /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
            END {print x, y, w, h}')
        # A tooltip has no frame.
        l=0 r=0 t=0 b=0
        read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //; s/,//gp') || true
        if ((x - l < box[0])); then box[0]=$((x - l)); fi
        if ((y - t < box[1])); then box[1]=$((y - t)); fi
        if ((x + w + r > box[2])); then box[2]=$((x + w + r)); fi
        if ((y + h + b > box[3])); then box[3]=$((y + h + b)); fi
    done
    echo "${box[@]}"
}
# The program's tooltip on show, if any.
tooltip() {
    local id
    for id in $(xdotool search --onlyvisible --classname '^Pravolix$'); do
        if xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q TOOLTIP; then echo "$id"; return; fi
    done
}
wanted() { [ $# -eq 0 ] || [[ " $* " == *" $picture "* ]]; }

# No monitor: the about page.
picture=about-page
if wanted "$@"; then
    run '' ''
    shoot about-page.png
    click 444 72
    shoot config-page.png
    finish
fi

# The plant network dialog, opened from the configuration page (Ctrl+N), with
# a station's settings filled in.
picture=plant-network-dialog
if wanted "$@"; then
    run '[MQTT]\nUseMQ=1\nMQHost=broker.plant.example\nMQPort=8883\nMQTls=auto\nMQUser=line3\nMQStation=degasser-3\n' ''
    click 444 72
    xdotool key --window "$window" ctrl+n
    sleep 2
    import -window "$(xdotool search --name '^Plant network$' | head -1)" "$root/docs/plant-network-dialog.png"
    xdotool key Escape
    sleep 0.5
    finish
fi

# One simulated monitor: connected at start, then Monitor and Collect.
picture=reading-page
if wanted "$@"; then
    run '[System]\nInterval=1000\n[Config]\nDelay=5\nWLevel=600\n' "$build/sim"
    click 444 24 1
    click 300 118 8
    shoot reading-page.png
    finish
fi

# The Trend window after a few minutes of a simulated pump-down, on the log
# scale: the initial delay set apart, warnings marked until the vacuum passes
# the warning level.
picture=trend-window
if wanted "$@"; then
    printf '[device]\nscenario = pumpdown\npump_seconds = 40\n' > pumpdown.conf
    run '[System]\nInterval=250\n[Config]\nDelay=20\nWLevel=100\n[Trend]\nLogAxis=1\n' \
        "$build/sim" "$work/pumpdown.conf"
    click 444 24 1
    click 271 118 2
    sleep "${TREND_SECONDS:-180}"
    import -window "$(xdotool search --name '^Pravolix Trend$' | head -1)" "$root/docs/trend-window.png"
    finish
fi

# The Trend over three months of a log, a reading a minute, a batch a week:
# the time axis labelled by day, whole, from the first reading to the last.
picture=trend-long-span
if wanted "$@"; then
    "$build/bench/datalog/bench_datalog" "$work/PRAVOLIX_240131_142501.txt" 132480 60 >/dev/null
    run '[System]\nInterval=1000\n[Config]\nWLevel=200\n' ''
    xdotool windowfocus --sync "$window" key ctrl+t
    sleep 2
    trend=$(xdotool search --name '^Pravolix Trend$' | head -1)
    xdotool windowfocus --sync "$trend" key alt+o
    sleep 2
    xdotool type --delay 20 "$work/PRAVOLIX_240131_142501.txt"
    xdotool key Return
    sleep 4
    import -window "$trend" "$root/docs/trend-long-span.png"
    finish
fi

# The window beside pravolixd on one PC, on a desktop with a window manager
# (openbox): the service owns the monitor and has watched a pump-down for a
# minute, writing its daily log in its default LogDir; the window attaches to
# it at start, and its Trend, opened beside it, holds the service's history
# and goes on live. Then the station stopped with pravolixctl, as a person
# venting the chamber does: the window gives the service's words for it.
picture=service-attached
attached=false stopped=false
if wanted "$@"; then attached=true; fi
picture=service-stopped
if wanted "$@"; then stopped=true; fi
if $attached || $stopped; then
    # The service's default LogDir, so the status bar shows the path an
    # installed service shows. What this script writes there goes again at
    # its end, and so does the folder when it made it.
    logdir=/var/lib/pravolix
    serial=PV000001
    if ls "$logdir"/PRAVOLIX_"$serial"_* >/dev/null 2>&1; then
        echo "$logdir holds logs of $serial already; these pictures would write into them" >&2
        exit 1
    fi
    [ -d "$logdir" ] || { mkdir -p "$logdir"; made_logdir=$logdir; }
    [ -w "$logdir" ] || { echo "$logdir is not writable; run as root" >&2; exit 1; }
    ls -A "$logdir" | sort > logdir-before

    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 1 400); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.05
    done

    printf '[device]\ndescription = PRAVOLIX VM\nserial = %s\nscenario = pumpdown\npump_seconds = 15\n' \
        "$serial" > service.conf
    printf '[System]\nInterval=1000\n[Config]\nDelay=40\nWLevel=100\n[Service]\nSocket=%s\n' \
        "$work/pravolixd.sock" > pravolix.ini
    env LD_LIBRARY_PATH="$build/sim" PRAVOLIX_SIM_CONFIG="$work/service.conf" \
        "$build/service/pravolixd" --config "$work/pravolix.ini" 2>/dev/null &
    service=$!
    sleep "${SERVICE_SECONDS:-60}"
    run "[Service]\nSocket=$work/pravolixd.sock\n[Trend]\nLogAxis=1\n" "$build/sim" "$work/service.conf"
    sleep 2
    if $attached; then
        xdotool windowfocus --sync "$window" key ctrl+t
        sleep 4
        trend=$(xdotool search --name '^Pravolix Trend$' | head -1)
        # Both windows with their frames, as one piece of the desktop.
        read -r left top right bottom < <(framed "$window" "$trend")
        import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" \
            "$root/docs/service-attached.png"
        # Closed as a user closes it, through the window manager.
        xdotool windowfocus --sync "$trend" key alt+F4
        sleep 1
    fi
    if $stopped; then
        PRAVOLIX_SOCKET="$work/pravolixd.sock" "$build/ctl/pravolixctl" stop "$serial"
        sleep 2
        # The service's words run past the window's edge; its tooltip on the
        # status bar gives them whole.
        xdotool mousemove --window "$window" 10 158
        sleep 2
        tip=$(tooltip)
        [ -n "$tip" ] || { echo "the status bar's tooltip did not show" >&2; exit 1; }
        read -r left top right bottom < <(framed "$window" "$tip")
        import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" \
            "$root/docs/service-stopped.png"
    fi
    finish
    kill "$service" "$wm"
    wait "$service" "$wm" 2>/dev/null || true
    service= wm=
fi
