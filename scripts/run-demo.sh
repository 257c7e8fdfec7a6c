#!/usr/bin/env bash
# Builds the library and runs the demo: in a window on this display, or, with
# no display, for a few hundred frames under a virtual X server, writing a
# screenshot. Extra arguments go to the demo (see --help). Installs only
# what the demo needs; OV_JOBS sets the build's parallel jobs.
set -euo pipefail
. "$(dirname "$0")/common.sh"

ov_ensure_packages "${ov_demo_packages[@]}"
mkdir -p "$ov_root/build"
ov_build "$ov_root/build/demo" -DOV_QT_MAJOR=6 -DOV_BUILD_DEMO=ON -DOV_BUILD_TESTS=OFF
demo="$ov_root/build/demo/demo/ov_demo"

if [ -n "${DISPLAY:-}" ]; then
    exec "$demo" "$@"
fi
shot="$ov_root/build/demo/ov_demo.png"
rm -f "$shot"
ov_with_display "$demo" --frames 300 --screenshot "$shot" "$@"
if [ -f "$shot" ]; then
    echo "No display: ran the demo under Xvfb; its last frame is in $shot"
fi
