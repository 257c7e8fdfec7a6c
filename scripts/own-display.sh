#!/usr/bin/env bash
# own-display.sh COMMAND...: runs a test suite that takes the keyboard focus
# or the pointer, or changes the monitors, on a display of its own, so that
# such suites run side by side: an X server of its own, or as a Wayland client
# on a headless compositor, a compositor of its own. A Wayland client of the
# compositor with a seat stays on it: that compositor shows on the one X
# server whose input xdotool drives, and its suites run one at a time.
set -u
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
case "${OV_TEST_PLATFORM:-}:${OV_TEST_WESTON:-}" in
wayland:headless)
    . "$scripts/wayland.sh"
    ov_with_weston headless "$@"
    ;;
wayland:*) exec "$@" ;;
*) exec "$scripts/with-x-server.sh" "$@" ;;
esac
