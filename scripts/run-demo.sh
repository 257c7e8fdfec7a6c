#!/usr/bin/env bash
# Builds the library and runs the demo: in a window on this display, or, with
# no display, for a few hundred frames under a virtual X server, writing a
# screenshot.
set -euo pipefail
. "$(dirname "$0")/common.sh"

ov_ensure_packages
mkdir -p "$ov_root/build"
ov_build "$ov_root/build/demo" -DOV_QT_MAJOR=6 -DOV_BUILD_TESTS=OFF

if [ -n "${DISPLAY:-}" ]; then
    exec "$ov_root/build/demo/examples/ov_example_host" "$@"
fi
shot="$ov_root/build/demo/example.png"
ov_with_display "$ov_root/build/demo/examples/ov_example_host" --frames 300 "$@"
