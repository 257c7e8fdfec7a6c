# Shared by the package tests: build the outside host (consumer/) against an
# installed library in each of the ways a user would, and check what it then
# loads and runs on. Sourced with ov_src set to the source tree.

consumer_src=$ov_src/tests/package/consumer

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# quietly LOG COMMAND...: runs the command, showing its output only when it fails.
quietly() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || {
        cat "$log" >&2
        fail "$*"
    }
}

# The names of each Qt build: the Qt 6 one keeps the plain ones.
package_of() { if [ "$1" = 6 ]; then echo OrvaneEngineWidget; else echo OrvaneEngineWidget-qt5; fi; }
soname_of() { echo "lib$(package_of "$1").so.1"; }
other_qt() { if [ "$1" = 6 ]; then echo 5; else echo 6; fi; }

# both_trees QT5_TREE WORK: the checks of both builds need a built Qt 5 tree
# beside the Qt 6 one, and start from an empty work directory.
both_trees() {
    [ -f "$1/CMakeCache.txt" ] || fail "no Qt 5 tree in $1: scripts/run-tests.sh builds one"
    rm -rf "$2"
    mkdir -p "$2"
}

# cache_value TREE NAME: a value from a build tree's CMake cache.
cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# expect_files ROOT PATTERN...: every file and link under ROOT matches one of
# the patterns, and every pattern matches something.
expect_files() {
    local root=$1
    shift
    local file pattern found
    local -A used=()
    while IFS= read -r file; do
        found=
        for pattern in "$@"; do
            # shellcheck disable=SC2053
            if [[ $file == $pattern ]]; then
                found=1
                used[$pattern]=1
            fi
        done
        [ -n "$found" ] || fail "unexpected file in $root: $file"
    done < <(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
    for pattern in "$@"; do
        [ -n "${used[$pattern]:-}" ] || fail "missing in $root: $pattern"
    done
}

# check_host EXE QT LIBDIR: the host needs the library of that Qt build, loads
# it from LIBDIR and nothing of the other build or the other Qt, and runs on Qt QT.
check_host() {
    local exe=$1 qt=$2 libdir=$3
    local soname other needed loaded path out
    soname=$(soname_of "$qt")
    other=$(other_qt "$qt")
    needed=$(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    grep -qxF "$soname" <<<"$needed" || fail "$exe does not need $soname: $needed"
    loaded=$(ldd "$exe")
    path=$(awk -v so="$soname" '$1 == so { print $3 }' <<<"$loaded")
    [ -n "$path" ] && [ "$(realpath "$path")" = "$(realpath "$libdir/$soname")" ] ||
        fail "$exe does not load $soname from $libdir:"$'\n'"$loaded"
    if grep -E "$(soname_of "$other")|libQt${other}" <<<"$loaded"; then
        fail "$exe loads the other build or Qt $other"
    fi
    out=$(QT_QPA_PLATFORM=offscreen "$exe" 2>/dev/null) || fail "$exe failed: $out"
    [[ $out == "consumer ok, Qt $qt."* ]] || fail "$exe printed: $out"
}

# cmake_host DIR QT PREFIX: builds the host with find_package(<that build's
# package>) from PREFIX, and checks that it came from there.
cmake_host() {
    local dir=$1 qt=$2 prefix=$3
    local package found
    package=$(package_of "$qt")
    quietly "$dir.log" cmake -S "$consumer_src" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DOV_PACKAGE="$package" -DOV_EXPECT_QT="$qt"
    found=$(cache_value "$dir" "${package}_DIR")
    [[ $(realpath "$found") == "$(realpath "$prefix")"/* ]] || fail "$package found in $found"
    quietly "$dir.log" cmake --build "$dir"
}

# pkgconfig_host EXE QT PCDIR INCLUDEDIR LIBDIR: builds the host with nothing
# but what pkg-config gives for that build from PCDIR, which must point to
# INCLUDEDIR and LIBDIR and carry the toolkit's -fPIC.
pkgconfig_host() {
    local exe=$1 qt=$2 pcdir=$3 includedir=$4 libdir=$5
    local package flags flag has_include= has_lib= has_pic=
    package=$(package_of "$qt")
    flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs "$package") ||
        fail "pkg-config $package in $pcdir"
    [ "$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=qt_major "$package")" = "$qt" ] ||
        fail "$package.pc does not say Qt $qt"
    for flag in $flags; do
        case $flag in
        -I*) [ "$(realpath -m "${flag#-I}")" = "$(realpath -m "$includedir")" ] && has_include=1 ;;
        -L*) [ "$(realpath -m "${flag#-L}")" = "$(realpath -m "$libdir")" ] && has_lib=1 ;;
        -fPIC) has_pic=1 ;;
        esac
    done
    [ -n "$has_include" ] || fail "$package.pc: no -I$includedir in: $flags"
    [ -n "$has_lib" ] || fail "$package.pc: no -L$libdir in: $flags"
    [ -n "$has_pic" ] || fail "$package.pc: no -fPIC in: $flags"
    # shellcheck disable=SC2086
    quietly "$exe.log" c++ -std=c++17 "$consumer_src/consumer.cpp" $flags \
        -Wl,-rpath,"$libdir" -o "$exe"
}
