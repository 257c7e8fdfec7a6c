#!/usr/bin/env bash
# The pkg-config file for library and include directories given relative to
# the prefix (one or more levels deep) or absolute: installed under DESTDIR,
# pkg-config must point into the installed tree for the relative ones and to
# the absolute ones as given; a relative file still points right after its
# tree has moved.
#
#   pkgconfig_dirs.sh SOURCE_DIR WORK_DIR
set -euo pipefail
ov_src=$1 work=$2
. "$ov_src/tests/package/common.sh"

rm -rf "$work"
mkdir -p "$work"

# write_pc DESTDIR PREFIX LIBDIR INCLUDEDIR: the file as an install writes it.
write_pc() {
    DESTDIR=$1 quietly "$work/write.log" cmake -DCMAKE_INSTALL_PREFIX="$2" -DOV_PC_LIBDIR="$3" \
        -DOV_PC_INCLUDEDIR="$4" -DOV_PC_TEMPLATE="$ov_src/cmake/OrvaneEngineWidget.pc.in" \
        -DOV_PC_WORK_DIR="$work/pc-work" -DOV_PC_NAME=OrvaneEngineWidget -DOV_PC_VERSION=1.0.0 \
        -DOV_PC_QT_MAJOR=6 -DOV_PC_REQUIRES= -DOV_PC_CFLAGS=" -fPIC" \
        -P "$ov_src/cmake/OVPkgConfig.cmake"
}

# expect_dirs PCDIR INCLUDEDIR LIBDIR
expect_dirs() {
    local flags got_i got_l
    flags=$(PKG_CONFIG_PATH=$1 pkg-config --cflags --libs OrvaneEngineWidget) ||
        fail "no OrvaneEngineWidget.pc in $1"
    got_i=$(sed -n 's/.*-I\([^ ]*\).*/\1/p' <<<"$flags")
    got_l=$(sed -n 's/.*-L\([^ ]*\).*/\1/p' <<<"$flags")
    [ "$(realpath -m "$got_i")" = "$2" ] || fail "$1: -I$got_i, expected $2"
    [ "$(realpath -m "$got_l")" = "$3" ] || fail "$1: -L$got_l, expected $3"
}

# prefix | libdir | includedir | where the file goes, under DESTDIR or not | -I | -L
# (D stands for the DESTDIR of the case)
cases=(
    "/usr|lib/x86_64-linux-gnu|include|D/usr/lib/x86_64-linux-gnu/pkgconfig|D/usr/include|D/usr/lib/x86_64-linux-gnu"
    "/opt/ov|lib|include|D/opt/ov/lib/pkgconfig|D/opt/ov/include|D/opt/ov/lib"
    "/opt/ov|lib64|include/ov-1|D/opt/ov/lib64/pkgconfig|D/opt/ov/include/ov-1|D/opt/ov/lib64"
    "/opt/ov|/srv/ovlib|include|D/srv/ovlib/pkgconfig|/opt/ov/include|/srv/ovlib"
    "/opt/ov|lib/x86_64-linux-gnu|/srv/ovinc|D/opt/ov/lib/x86_64-linux-gnu/pkgconfig|/srv/ovinc|D/opt/ov/lib/x86_64-linux-gnu"
    "/opt/ov|/srv/ovlib|/srv/ovinc|D/srv/ovlib/pkgconfig|/srv/ovinc|/srv/ovlib"
)
n=0
for case in "${cases[@]}"; do
    n=$((n + 1))
    dest=$work/case-$n
    IFS='|' read -r prefix libdir includedir pcdir inc lib <<<"${case//D\//$dest/}"
    write_pc "$dest" "$prefix" "$libdir" "$includedir"
    expect_dirs "$pcdir" "$inc" "$lib"
done

# A relative file follows its tree.
mv "$work/case-1" "$work/moved"
expect_dirs "$work/moved/usr/lib/x86_64-linux-gnu/pkgconfig" "$work/moved/usr/include" \
    "$work/moved/usr/lib/x86_64-linux-gnu"
echo "pkg-config directories right in ${#cases[@]} layouts"
