#!/usr/bin/env bash
# Builds the library and its tests with Qt 6, with Qt 5 and with
# AddressSanitizer + UndefinedBehaviorSanitizer, and runs every test suite;
# then the Qt 6 ones again on a Wayland compositor. A ThreadSanitizer tree
# builds and runs the suites with the render thread on alone. Ends with a
# summary: per pass, the suites passed and failed and the time taken.
#
# OV_JOBS sets how many jobs build and test at once (default: the cores).
set -euo pipefail
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/wayland.sh"

ov_ensure_packages
mkdir -p "$ov_root/build"

started=$SECONDS
for tree in qt6 qt5 asan tsan; do
    echo "== build: $tree"
    ov_build_tree "$tree"
done
build_time=$((SECONDS - started))

summary=()
passed=0
failed=0
status=0

# ov_pass NAME COMMAND...: runs one ctest pass, its output kept in
# build/NAME.test.log, and notes its counts and time.
ov_pass() {
    local name=$1
    shift
    local log="$ov_root/build/$name.test.log"
    local start=$SECONDS
    echo "== tests: $name"
    local result=0
    "$@" 2>&1 | tee "$log" || result=$?
    local line ok=0 bad=0
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)
    if [ -n "$line" ]; then
        bad=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        ok=$(($(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line") - bad))
    fi
    # A pass that ended without its counts failed as a whole.
    if [ "$result" -ne 0 ] && [ "$bad" -eq 0 ]; then
        bad=1
    fi
    [ "$result" -eq 0 ] && [ "$bad" -eq 0 ] || status=1
    passed=$((passed + ok))
    failed=$((failed + bad))
    summary+=("$(printf '%-16s %4d passed %4d failed %5d s' "$name" "$ok" "$bad" $((SECONDS - start)))")
}

ctest_args=(--output-on-failure --parallel "$(ov_jobs)")
for tree in qt6 qt5 asan; do
    ov_pass "$tree" ov_with_display ctest --test-dir "$ov_root/build/$tree" "${ctest_args[@]}"
done
ov_pass tsan ov_with_display ctest --test-dir "$ov_root/build/tsan" "${ctest_args[@]}" \
    -R "$ov_tsan_tests"

# The Qt 6 suites once more as Wayland clients, from the same build: those
# without real input on a headless compositor, the rest on one whose seat is
# fed by the X server's input (xdotool's).
ov_pass "qt6 wayland" ov_with_weston headless ctest --test-dir "$ov_root/build/qt6" \
    "${ctest_args[@]}" -L wl_headless
ov_pass "qt6 wayland seat" ov_with_display bash -c \
    '. "$1/scripts/wayland.sh"; shift; ov_with_weston x11 "$@"' _ "$ov_root" \
    ctest --test-dir "$ov_root/build/qt6" --output-on-failure -L wl_seat

echo
echo "== summary"
printf '%-16s %d s\n' "build" "$build_time"
printf '%s\n' "${summary[@]}"
printf '%-16s %d s\n' "all" $((SECONDS - started))
echo "$passed passed, $failed failed"
exit $status
