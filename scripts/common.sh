# Shared by the set-up commands: packages, display, build trees.

ov_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian 12 packages. The demo's: the compiler, CMake, Qt 6 with its OpenGL
# widgets, GLEW, Boost's headers and GL (the library's and the demo's
# dependencies, from their CMake files and includes; xcb's input extension
# for the relative mouse mode's raw motion), and Mesa's software OpenGL with a
# virtual X server to run it without a display.
ov_demo_packages=(
    build-essential cmake pkg-config
    qt6-base-dev libqt6opengl6-dev libglew-dev libboost-dev libgl-dev libxcb-xinput-dev
    libgl1-mesa-dri libglx-mesa0 xvfb xauth
)
# What the tests and benchmarks add: Qt 5, the toolkit's private headers
# (the X platform's event queue, native views through a new top-level
# window), xdotool and XTest to drive real input, XFixes to read the cursor
# the X server shows, the Wayland pass, valgrind,
# Google Benchmark, GLFW and gnuplot, pkg-config for the outside hosts,
# Doxygen for the API reference, dpkg-shlibdeps and file for cpack's
# packages.
ov_test_packages=(
    pkg-config
    qtbase5-dev qtbase5-private-dev qt6-base-private-dev libxcb1-dev
    mesa-utils xdotool x11-utils x11-xserver-utils libxfixes-dev
    libbenchmark-dev libglfw3-dev gnuplot-nox libxtst-dev
    binutils valgrind
    weston qt6-wayland libwayland-dev libwayland-bin wayland-protocols
    doxygen dpkg-dev file
)

# ov_ensure_packages [PACKAGE...]: installs whatever of them is missing, all
# of both lists without arguments; needs root (or sudo) only then.
ov_ensure_packages() {
    local wanted=("$@")
    [ ${#wanted[@]} -gt 0 ] || wanted=("${ov_demo_packages[@]}" "${ov_test_packages[@]}")
    local missing=()
    local pkg
    for pkg in "${wanted[@]}"; do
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

# Parallel jobs of the builds and test runs: OV_JOBS, else one per core.
ov_jobs() {
    if [ -n "${OV_JOBS:-}" ]; then
        [[ $OV_JOBS =~ ^[1-9][0-9]*$ ]] ||
            { echo "OV_JOBS must be a whole number above 0, not '$OV_JOBS'" >&2; return 1; }
        echo "$OV_JOBS"
    else
        nproc 2>/dev/null || echo 2
    fi
}

# ov_build DIR [cmake options...]: configures and builds one tree.
ov_build() {
    local dir=$1 jobs
    shift
    jobs=$(ov_jobs) || return 1
    cmake -S "$ov_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log"; return 1; }
    cmake --build "$dir" --parallel "$jobs"
}

# The test trees, each under build/NAME. The Qt 6 and Qt 5 trees install into
# /usr's layout, as the Debian packages do; the Qt 6 tree's package tests
# install and package both, so the Qt 5 tree is built before its tests run.
# The others build what their tests run: the ThreadSanitizer tree only the
# suites that run with the render thread, as the rest has no second thread.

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
        cmake --build "$dir" --parallel "$(ov_jobs)" --target ov_threaded_suites
        ;;
    *)
        echo "ov_build_tree: unknown tree '$1'" >&2
        return 2
        ;;
    esac
}

# The tests of the ThreadSanitizer tree: the suites with the render thread on.
ov_tsan_tests='^tst_renderthread(_native)?$|_thread$'
