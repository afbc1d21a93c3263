#!/usr/bin/env bash
# Takes the screenshots in docs/ from the real window under Xvfb, with the
# simulated monitor. Needs: xvfb xdotool imagemagick (apt), and a built tree in
# build/ (another with BUILD=dir). With picture names (trend-long-span, ...)
# as arguments, takes only those.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'kill "${xvfb:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
build="$(cd "${BUILD:-$root/build}" && pwd)"
cp "$build/app/Pravolix" "$work/"
cd "$work"

# Another display with XVFB_DISPLAY=:n, where :77 is taken.
display=${XVFB_DISPLAY:-:77}
Xvfb "$display" -screen 0 1400x600x24 >/dev/null 2>&1 &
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
finish() { kill "$app"; wait "$app" 2>/dev/null || true; }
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
run '[MQTT]\nUseMQ=1\nMQHost=broker.plant.example\nMQPort=8883\nMQTls=auto\nMQUser=line3\nMQStation=degasser-3\n' ''
click 444 72
xdotool key --window "$window" ctrl+n
sleep 2
import -window "$(xdotool search --name '^Plant network$' | head -1)" "$root/docs/plant-network-dialog.png"
xdotool key Escape
sleep 0.5
finish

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

# The window beside pravolixd on one PC: the service owns the monitor, the
# window is attached to it at start and shows its readings; Monitor was
# pressed in the service's name long before.
picture=service-attached
if wanted "$@"; then
    mkdir -p logs
    printf '[device]\ndescription = PRAVOLIX VM\nserial = PV000001\nscenario = steady\nvalue = 38\n' > service.conf
    printf '[System]\nInterval=1000\n[Config]\nDelay=0\nWLevel=100\n[Service]\nLogDir=%s\nSocket=%s\n' \
        "$work/logs" "$work/pravolixd.sock" > pravolix.ini
    env LD_LIBRARY_PATH="$build/sim" PRAVOLIX_SIM_CONFIG="$work/service.conf" \
        "$build/service/pravolixd" --config "$work/pravolix.ini" 2>/dev/null &
    service=$!
    sleep 3
    run "[Service]\nSocket=$work/pravolixd.sock\n" "$build/sim" "$work/service.conf"
    sleep 2
    shoot service-attached.png
    finish
    kill "$service"
    wait "$service" 2>/dev/null || true
fi
