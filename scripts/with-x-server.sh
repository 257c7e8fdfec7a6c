#!/usr/bin/env bash
# with-x-server.sh COMMAND...: runs the command on a virtual X server of its
# own, started here and stopped by its PID afterwards. The server picks its
# own free display number (-displayfd), so any number of these may start at
# once. The command sees DISPLAY; its exit status is this script's.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/ov-x.XXXXXX")
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
number=
read -r -t 60 number <"$dir/display"
if [ -z "$number" ]; then
    echo "with-x-server.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
fi
status=0
DISPLAY=:$number "$@" || status=$?
exit $status
