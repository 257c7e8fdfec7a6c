# Shared by the set-up commands: a Wayland compositor for the test pass.

# ov_with_weston headless|x11 COMMAND...: runs the command as a client of a
# weston of its own, started here and stopped by its PID afterwards. The
# headless backend has no input devices; the X11 one shows its output as a
# window at the top-left corner of the current X display and turns that
# display's input (xdotool's too) into its seat's. The command sees WAYLAND_DISPLAY, XDG_RUNTIME_DIR
# (mode 0700, as the protocol asks), OV_TEST_PLATFORM=wayland and
# OV_TEST_WESTON=headless|x11.
ov_with_weston() {
    local backend=$1
    shift
    local options
    case $backend in
    headless) options=(--backend=headless-backend.so --use-gl --width=1600 --height=1200) ;;
    # Its shell shows every window full-screen, so that the tests know where
    # to point at one.
    x11) options=(--backend=x11-backend.so --use-pixman --width=800 --height=600
        --shell=kiosk-shell.so) ;;
    *)
        echo "ov_with_weston: unknown backend '$backend'" >&2
        return 2
        ;;
    esac
    local runtime
    runtime=$(mktemp -d "${TMPDIR:-/tmp}/ov-wayland.XXXXXX")
    chmod 0700 "$runtime"
    local socket=wayland-ov
    XDG_RUNTIME_DIR=$runtime weston "${options[@]}" --idle-time=0 --socket=$socket \
        --log="$runtime/weston.log" &
    local pid=$!
    # Up when its socket is there; gone if it ended first.
    local tries=0
    until [ -S "$runtime/$socket" ]; do
        if ! kill -0 "$pid" 2>/dev/null || [ $tries -ge 600 ]; then
            echo "weston ($backend) did not start:" >&2
            cat "$runtime/weston.log" >&2
            kill "$pid" 2>/dev/null
            rm -rf "$runtime"
            return 1
        fi
        tries=$((tries + 1))
        sleep 0.05
    done
    local status=0
    XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket OV_TEST_PLATFORM=wayland \
        OV_TEST_WESTON=$backend "$@" || status=$?
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -rf "$runtime"
    return $status
}
