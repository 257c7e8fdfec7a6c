# Shared by the set-up commands: packages, display, build trees.

ov_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian 12 packages for building the library (Qt 6 and Qt 5, with their
# private headers for the X platform's event queue), running it on Mesa's
# software OpenGL under a virtual X server, and driving it with xdotool (and
# XTest in the input latency benchmark); Doxygen for the API reference,
# dpkg-shlibdeps and file for cpack's packages.
ov_packages=(
    build-essential cmake pkg-config
    qt6-base-dev libqt6opengl6-dev qtbase5-dev qtbase5-private-dev libxcb1-dev
    libglew-dev libboost-dev libgl-dev
    libgl1-mesa-dri libglx-mesa0 mesa-utils
    xvfb xauth xdotool x11-utils x11-xserver-utils
    libbenchmark-dev libglfw3-dev gnuplot-nox libxtst-dev
    binutils valgrind
    weston qt6-wayland qt6-base-private-dev libwayland-dev libwayland-bin wayland-protocols
    doxygen dpkg-dev file
)

# Installs whatever of the list is missing; needs root (or sudo) only then.
ov_ensure_packages() {
    local missing=()
    local pkg
    for pkg in "${ov_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# Runs the command on the current display, or on a virtual one when there is none.
ov_with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        "$ov_root/scripts/with-x-server.sh" "$@"
    fi
}

ov_jobs() { nproc 2>/dev/null || echo 2; }

# ov_build DIR [cmake options...]: configures and builds one tree.
ov_build() {
    local dir=$1
    shift
    cmake -S "$ov_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" --parallel "$(ov_jobs)"
}

# The test trees, each under build/NAME. The Qt 6 and Qt 5 trees install into
# /usr's layout, as the Debian packages do; the Qt 6 tree's package tests
# install and package both, so the Qt 5 tree is built before its tests run.
# The others build what their tests run: the ThreadSanitizer tree only the
# suites that run with the render thread, as the rest has no second thread.
ov_threaded_suites=(tst_renderthread tst_leaks tst_mouselook tst_xinput tst_hostinput tst_share
    tst_ovwidget tst_frameloop tst_input tst_frames tst_reparent tst_surface tst_grab tst_pacing
    tst_lifecycle_widget tst_teardown)

# ov_build_tree qt6|qt5|asan|tsan
ov_build_tree() {
    local dir="$ov_root/build/$1"
    case $1 in
    qt6) ov_build "$dir" -DOV_QT_MAJOR=6 -DOV_BUILD_TESTS=ON -DOV_BUILD_DEMO=ON -DOV_BUILD_BENCH=ON \
        -DCMAKE_INSTALL_PREFIX=/usr -DOV_TEST_QT5_TREE="$ov_root/build/qt5" ;;
    qt5) ov_build "$dir" -DOV_QT_MAJOR=5 -DOV_BUILD_TESTS=ON -DOV_BUILD_DEMO=ON \
        -DCMAKE_INSTALL_PREFIX=/usr ;;
    asan) ov_build "$dir" -DOV_QT_MAJOR=6 -DOV_BUILD_TESTS=ON -DOV_BUILD_DEMO=ON -DOV_SANITIZE=ON \
        -DCMAKE_BUILD_TYPE=Debug ;;
    tsan)
        cmake -S "$ov_root" -B "$dir" -DOV_QT_MAJOR=6 -DOV_BUILD_TESTS=ON -DOV_SANITIZE_THREAD=ON \
            -DCMAKE_BUILD_TYPE=Debug >"$dir.configure.log" 2>&1 ||
            { cat "$dir.configure.log"; return 1; }
        cmake --build "$dir" --parallel "$(ov_jobs)" --target "${ov_threaded_suites[@]}"
        ;;
    *)
        echo "ov_build_tree: unknown tree '$1'" >&2
        return 2
        ;;
    esac
}

# The tests of the ThreadSanitizer tree: the suites with the render thread on.
ov_tsan_tests='^tst_renderthread(_native)?$|_thread$'
