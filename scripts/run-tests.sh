#!/usr/bin/env bash
# Builds the library and its tests with Qt 6, with Qt 5 and with
# AddressSanitizer + UndefinedBehaviorSanitizer, and runs every test suite;
# then the Qt 6 ones again on a Wayland compositor. A ThreadSanitizer tree
# builds and runs the suites with the render thread on alone.
set -euo pipefail
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wayland.sh"

ov_ensure_packages
mkdir -p "$ov_root/build"

# The Qt 6 and Qt 5 trees install into /usr's layout, as the Debian packages
# do; the Qt 6 tree's package tests install and package both, so every tree
# is built before any test runs.
ov_build "$ov_root/build/qt6" -DOV_QT_MAJOR=6 -DOV_BUILD_TESTS=ON -DOV_BUILD_DEMO=ON \
    -DOV_BUILD_BENCH=ON -DCMAKE_INSTALL_PREFIX=/usr -DOV_TEST_QT5_TREE="$ov_root/build/qt5"
ov_build "$ov_root/build/qt5" -DOV_QT_MAJOR=5 -DOV_BUILD_TESTS=ON -DOV_BUILD_DEMO=ON \
    -DOV_BUILD_BENCH=ON -DCMAKE_INSTALL_PREFIX=/usr
ov_build "$ov_root/build/asan" -DOV_QT_MAJOR=6 -DOV_BUILD_TESTS=ON -DOV_BUILD_DEMO=ON \
    -DOV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

# Only the suites that run with the render thread: the rest has no second
# thread.
threaded_suites=(tst_renderthread tst_leaks tst_mouselook tst_xinput tst_hostinput tst_share
    tst_ovwidget tst_frameloop tst_input tst_frames tst_reparent tst_surface tst_grab tst_pacing
    tst_lifecycle_widget tst_teardown)
cmake -S "$ov_root" -B "$ov_root/build/tsan" -DOV_QT_MAJOR=6 -DOV_BUILD_TESTS=ON \
    -DOV_SANITIZE_THREAD=ON -DCMAKE_BUILD_TYPE=Debug >"$ov_root/build/tsan.configure.log" 2>&1 ||
    { cat "$ov_root/build/tsan.configure.log"; exit 1; }
cmake --build "$ov_root/build/tsan" --parallel "$(ov_jobs)" --target "${threaded_suites[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ov_root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
for tree in qt6 qt5 asan; do
    echo "== tests: $tree"
    ov_with_display ctest --test-dir "$ov_root/build/$tree" --output-on-failure \
        --parallel "$(ov_jobs)" || status=1
done

# The toolkit and the driver are not built with the detector: what they do is
# left out, and what they report of their own is suppressed. The input suites
# start xdotool, whose child runs nothing before its exec.
echo "== tests: tsan"
TSAN_OPTIONS="ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=$ov_root/tests/tsan.supp" \
    ov_with_display ctest --test-dir "$ov_root/build/tsan" --output-on-failure \
    --parallel "$(ov_jobs)" -R '^tst_renderthread(_native)?$|_thread$' || status=1

# The Qt 6 suites once more as Wayland clients, from the same build: those
# without real input on a headless compositor, the rest on one whose seat is
# fed by the X server's input (xdotool's).
echo "== tests: qt6 on Wayland"
ov_with_weston headless ctest --test-dir "$ov_root/build/qt6" --output-on-failure \
    --parallel "$(ov_jobs)" -L wl_headless || status=1
ov_with_display bash -c '. "$1/scripts/wayland.sh"; shift; ov_with_weston x11 "$@"' _ "$ov_root" \
    ctest --test-dir "$ov_root/build/qt6" --output-on-failure -L wl_seat || status=1
exit $status
