#!/usr/bin/env bash
# Both Qt builds installed side by side, into one prefix and into a /usr
# layout under DESTDIR (the trees' multiarch library directory). A host of
# each build is built against each with CMake, and against the /usr layout
# with pkg-config; a host on one Qt that asks for the other build is told why
# it cannot have it.
#
#   flavours.sh SOURCE_DIR QT6_TREE QT5_TREE WORK_DIR
set -euo pipefail
ov_src=$1 qt6_tree=$2 qt5_tree=$3 work=$4
. "$ov_src/tests/package/common.sh"

both_trees "$qt5_tree" "$work"
libdir=$(cache_value "$qt6_tree" CMAKE_INSTALL_LIBDIR)
includedir=$(cache_value "$qt6_tree" CMAKE_INSTALL_INCLUDEDIR)
[ "$libdir" = "$(cache_value "$qt5_tree" CMAKE_INSTALL_LIBDIR)" ] ||
    fail "the two trees install their libraries into different directories"

both_builds=()
for package in OrvaneEngineWidget OrvaneEngineWidget-qt5; do
    both_builds+=(
        "$libdir/lib$package.so" "$libdir/lib$package.so.1" "$libdir/lib$package.so.1.*"
        "$libdir/cmake/$package/${package}Config.cmake"
        "$libdir/cmake/$package/${package}ConfigVersion.cmake"
        "$libdir/cmake/$package/${package}Targets.cmake"
        "$libdir/cmake/$package/${package}Targets-*.cmake"
        "$libdir/pkgconfig/$package.pc"
    )
done
both_builds+=(
    "$includedir/ov/OVExport.h" "$includedir/ov/engine/Exception.h"
    "$includedir/ov/render/KeyCodes.h" "$includedir/ov/render/MouseButton.h"
    "$includedir/ov/render/OVRenderArea.h" "$includedir/ov/render/OVRenderListener.h"
    "$includedir/ov/widget/OVWidget.h"
)

echo "== one prefix"
prefix=$work/prefix
for tree in "$qt6_tree" "$qt5_tree"; do
    quietly "$work/install.log" cmake --install "$tree" --prefix "$prefix"
done
expect_files "$prefix" "${both_builds[@]}"
for qt in 6 5; do
    cmake_host "$work/prefix-qt$qt" "$qt" "$prefix"
    check_host "$work/prefix-qt$qt/consumer" "$qt" "$prefix/$libdir"
done

echo "== /usr under DESTDIR"
root=$work/root
for tree in "$qt6_tree" "$qt5_tree"; do
    DESTDIR=$root quietly "$work/install.log" cmake --install "$tree" --prefix /usr
done
expect_files "$root/usr" "${both_builds[@]}"
for qt in 6 5; do
    cmake_host "$work/usr-qt$qt" "$qt" "$root/usr"
    check_host "$work/usr-qt$qt/consumer" "$qt" "$root/usr/$libdir"
    pkgconfig_host "$work/usr-pkgconfig-qt$qt" "$qt" "$root/usr/$libdir/pkgconfig" \
        "$root/usr/$includedir" "$root/usr/$libdir"
    check_host "$work/usr-pkgconfig-qt$qt" "$qt" "$root/usr/$libdir"
done

echo "== the other Qt"
# host's Qt | the packages it finds, in order | what it must be told
mismatches=(
    "6|OrvaneEngineWidget-qt5|OrvaneEngineWidget-qt5 is built with Qt 5, but this project already uses Qt 6"
    "5|OrvaneEngineWidget|OrvaneEngineWidget is built with Qt 6, but this project already uses Qt 5"
    "|OrvaneEngineWidget;OrvaneEngineWidget-qt5|OrvaneEngineWidget-qt5 is built with Qt 5, but this project already uses Qt 6"
)
n=0
for case in "${mismatches[@]}"; do
    IFS='|' read -r host_qt packages message <<<"$case"
    n=$((n + 1))
    if cmake -S "$consumer_src" -B "$work/mismatch-$n" -DCMAKE_PREFIX_PATH="$prefix" \
        -DOV_HOST_QT="$host_qt" -DOV_PACKAGE="$packages" >"$work/mismatch-$n.log" 2>&1; then
        fail "a Qt ${host_qt:-less} host found $packages"
    fi
    tr -s ' \n' '  ' <"$work/mismatch-$n.log" | grep -qF "$message" || {
        cat "$work/mismatch-$n.log"
        fail "a Qt ${host_qt:-less} host finding $packages was not told: $message"
    }
done
echo "both builds install and build hosts side by side"
