#!/usr/bin/env bash
# The Debian packages of both Qt builds, made by cpack from the built trees:
# their names, control fields and contents; that the five can be installed
# together (no file in two of them, one identical headers package from both
# trees); and hosts of each build, with CMake and with pkg-config, built
# against them unpacked into one root.
#
#   deb.sh SOURCE_DIR QT6_TREE QT5_TREE WORK_DIR
set -euo pipefail
ov_src=$1 qt6_tree=$2 qt5_tree=$3 work=$4
. "$ov_src/tests/package/common.sh"

both_trees "$qt5_tree" "$work"
arch=$(dpkg --print-architecture)
version=$(cache_value "$qt6_tree" CMAKE_PROJECT_VERSION)
libdir=$(cache_value "$qt6_tree" CMAKE_INSTALL_LIBDIR)
[[ $libdir == lib/*-linux-* ]] ||
    fail "the Qt 6 tree installs into $libdir: packages want -DCMAKE_INSTALL_PREFIX=/usr"

for qt in 6 5; do
    tree=qt${qt}_tree
    (cd "${!tree}" && quietly "$work/cpack-qt$qt.log" cpack -G DEB -B "$work/cpack-qt$qt")
done

# field PACKAGE FIELD
field() { dpkg-deb -f "$1" "$2"; }
# expect_depends PACKAGE REGEX...: each regex matches one whole entry of Depends.
expect_depends() {
    local deb=$1 entries regex
    shift
    entries=$(field "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//')
    for regex in "$@"; do
        grep -qxE "$regex" <<<"$entries" || fail "$(basename "$deb"): no Depends on $regex in: $entries"
    done
}

headers=liborvaneenginewidget-headers_${version}_all.deb
v=${version//./\\.}
for qt in 6 5; do
    echo "== Qt $qt packages"
    out=$work/cpack-qt$qt
    if [ "$qt" = 6 ]; then
        runtime=liborvaneenginewidget1 dev=liborvaneenginewidget-dev qt_dev=qt6-base-dev
        package=OrvaneEngineWidget qt_widgets=libqt6widgets6 qt_core=libqt6core6 other_libs=libqt5
    else
        runtime=liborvaneenginewidget-qt5-1 dev=liborvaneenginewidget-qt5-dev qt_dev=qtbase5-dev
        package=OrvaneEngineWidget-qt5 qt_widgets=libqt5widgets5 qt_core=libqt5core5a other_libs=libqt6
    fi
    runtime_deb=$out/${runtime}_${version}_$arch.deb
    dev_deb=$out/${dev}_${version}_$arch.deb
    for deb in "$runtime_deb" "$dev_deb" "$out/$headers"; do
        [ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$out"/*.deb)"
    done
    [ "$(ls "$out"/*.deb | wc -l)" = 3 ] || fail "cpack made more: $(ls "$out"/*.deb)"

    [ "$(field "$runtime_deb" Package)" = "$runtime" ] || fail "runtime Package field"
    [ "$(field "$runtime_deb" Section)" = libs ] || fail "runtime Section field"
    # From dpkg-shlibdeps: Debian's Qt, GLEW and GL runtime packages.
    # (t64: the names of later Debian releases; GL through GLVND's libOpenGL)
    expect_depends "$runtime_deb" "$qt_widgets(t64)? \(>= [^)]*\)" "$qt_core(t64)? \(>= [^)]*\)" \
        "libglew[0-9.]+ \(>= [^)]*\)" "(libopengl0|libgl1)( \(>= [^)]*\))?"
    if field "$runtime_deb" Depends | grep -q "$other_libs"; then
        fail "$runtime depends on $other_libs: $(field "$runtime_deb" Depends)"
    fi
    # Packages built against it get their dependency from its shlibs file;
    # ldconfig runs when it is installed.
    [ "$(dpkg-deb -I "$runtime_deb" shlibs)" = "lib$package 1 $runtime (>= $version)" ] ||
        fail "$runtime shlibs: $(dpkg-deb -I "$runtime_deb" shlibs)"
    dpkg-deb -I "$runtime_deb" postinst | grep -q ldconfig || fail "$runtime runs no ldconfig"

    [ "$(field "$dev_deb" Package)" = "$dev" ] || fail "dev Package field"
    [ "$(field "$dev_deb" Section)" = libdevel ] || fail "dev Section field"
    expect_depends "$dev_deb" "$runtime \(= $v\)" \
        "liborvaneenginewidget-headers \(= $v\)" "$qt_dev" libglew-dev libgl-dev

    [ "$(field "$out/$headers" Package)" = liborvaneenginewidget-headers ] ||
        fail "headers Package field"
    [ "$(field "$out/$headers" Architecture)" = all ] || fail "headers Architecture field"
    # Either Qt's headers serve, so both trees write the same line.
    [ "$(field "$out/$headers" Depends)" = "qt6-base-dev | qtbase5-dev" ] ||
        fail "headers Depends: $(field "$out/$headers" Depends)"

    mkdir -p "$work/x"
    dpkg-deb -x "$runtime_deb" "$work/x/runtime-qt$qt"
    dpkg-deb -x "$dev_deb" "$work/x/dev-qt$qt"
    dpkg-deb -x "$out/$headers" "$work/x/headers-qt$qt"
    expect_files "$work/x/runtime-qt$qt" "usr/$libdir/lib$package.so.1" \
        "usr/$libdir/lib$package.so.1.*"
    expect_files "$work/x/dev-qt$qt" "usr/$libdir/lib$package.so" \
        "usr/$libdir/cmake/$package/*.cmake" "usr/$libdir/pkgconfig/$package.pc"
    expect_files "$work/x/headers-qt$qt" "usr/include/ov/*.h"
done

echo "== side by side"
# Both trees make the headers package; it must be the same one.
[ "$(dpkg-deb -f "$work/cpack-qt6/$headers")" = "$(dpkg-deb -f "$work/cpack-qt5/$headers")" ] ||
    fail "the two headers packages have different control fields"
diff -r "$work/x/headers-qt6" "$work/x/headers-qt5" >/dev/null ||
    fail "the two headers packages hold different files"
# dpkg refuses to install a file that another installed package owns.
debs=("$work"/cpack-qt6/*.deb "$work/cpack-qt5/liborvaneenginewidget-qt5-"*.deb)
[ ${#debs[@]} = 5 ] || fail "not five packages: ${debs[*]}"
dups=$(for deb in "${debs[@]}"; do dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }'; done |
    sort | uniq -d)
[ -z "$dups" ] || fail "files in two packages: $dups"

echo "== hosts against the unpacked packages"
root=$work/root
for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$root"
done
for qt in 6 5; do
    cmake_host "$work/deb-qt$qt" "$qt" "$root/usr"
    check_host "$work/deb-qt$qt/consumer" "$qt" "$root/usr/$libdir"
    pkgconfig_host "$work/deb-pkgconfig-qt$qt" "$qt" "$root/usr/$libdir/pkgconfig" \
        "$root/usr/include" "$root/usr/$libdir"
    check_host "$work/deb-pkgconfig-qt$qt" "$qt" "$root/usr/$libdir"
done
echo "the Debian packages of both builds install and build hosts side by side"
