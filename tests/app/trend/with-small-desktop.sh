#!/usr/bin/env bash
# with-desktop.sh on a 960x540 screen: a full-HD screen at twice the scale,
# too small to hold the main window and the Trend window side by side.
exec "$(dirname "$0")/../../support/with-desktop.sh" --size 960x540 "$@"
