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
        xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" "$@"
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
