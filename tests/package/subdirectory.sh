#!/usr/bin/env bash
# A host that adds the source tree with add_subdirectory: it gets the library
# alone (no tests, demo, examples or benchmarks), under the same target name.
# A host on the other Qt that forgets OV_QT_MAJOR is told at configure time.
#
#   subdirectory.sh SOURCE_DIR WORK_DIR QT_MAJOR
set -euo pipefail
ov_src=$1 work=$2 qt=$3
. "$ov_src/tests/package/common.sh"

rm -rf "$work"
mkdir -p "$work"
quietly "$work/build.log" cmake -S "$consumer_src" -B "$work/build" -DOV_SOURCE_DIR="$ov_src" \
    -DOV_QT_MAJOR="$qt"
quietly "$work/build.log" cmake --build "$work/build" --parallel "$(nproc)"
check_host "$work/build/consumer" "$qt" "$work/build/orvane/src"

other=$(other_qt "$qt")
if cmake -S "$consumer_src" -B "$work/other" -DOV_SOURCE_DIR="$ov_src" -DOV_HOST_QT="$other" \
    -DOV_QT_MAJOR="$qt" >"$work/other.log" 2>&1; then
    fail "a Qt $other host configured the library for Qt $qt"
fi
grep -qF "this project uses Qt $other, but OV_QT_MAJOR is $qt" "$work/other.log" || {
    cat "$work/other.log"
    fail "a Qt $other host was not told to set OV_QT_MAJOR"
}
echo "add_subdirectory builds the library alone"
