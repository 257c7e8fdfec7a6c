#!/usr/bin/env bash
# Runs the suites that time frames, use a second thread or drive real X input
# many times over, several at once, in the Qt 6, ASan and ThreadSanitizer
# trees: once with every core loaded by stress-ng, once with each run pinned
# to two cores (taskset), as on a small machine. Not part of the test run.
#
#   scripts/stress-tests.sh [--runs N] [--trees "qt6 asan tsan"]
#                           [--modes "load pinned"] [SUITE_REGEX...]
#
# N (default 20) is the runs of each suite per tree and mode. A regex picks
# ctest names (default: the suites above). The trees are built first. At
# the end it prints, per tree, mode and suite, the runs that failed; the logs
# of failed runs stay in build/stress/.
set -euo pipefail
. "$(dirname "$0")/common.sh"

runs=20
trees="qt6 asan tsan"
modes="load pinned"
patterns=()
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --trees) trees=$2; shift 2 ;;
    --modes) modes=$2; shift 2 ;;
    -h | --help) sed -n '2,14p' "$0"; exit 0 ;;
    *) patterns+=("$1"); shift ;;
    esac
done
if [ ${#patterns[@]} -eq 0 ]; then
    patterns=('^tst_(pacing|frameloop|framedriver|renderthread|xinput|hostinput|mouselook|input|inputlatency|badinput|teardown|screens|grab|frames|demo_input)(_.*)?$' '_thread$')
fi

ov_ensure_packages "${ov_demo_packages[@]}" "${ov_test_packages[@]}" stress-ng
# The cores this script may use, as taskset gave them.
cpus=()
IFS=, read -ra ranges <<<"$(sed -n 's/^Cpus_allowed_list:\s*//p' /proc/self/status)"
for range in "${ranges[@]}"; do
    for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cpus+=("$c"); done
done
cores=${#cpus[@]}
out="$ov_root/build/stress"
rm -rf "$out"
mkdir -p "$out"

# The ctest names of a tree that match the patterns (and, in the race
# detector's tree, that it builds).
suites_of() {
    local tree=$1 name pattern
    ctest --test-dir "$ov_root/build/$tree" -N | sed -nE 's/^ *Test +#[0-9]+: (.*)$/\1/p' |
        while read -r name; do
            if [ "$tree" = tsan ] && ! [[ $name =~ $ov_tsan_tests ]]; then
                continue
            fi
            for pattern in "${patterns[@]}"; do
                if [[ $name =~ $pattern ]]; then
                    echo "$name"
                    break
                fi
            done
        done
}

# worker TREE MODE INDEX REGEX COUNT: COUNT runs of the suites, one after
# another, each on X servers of its own; pinned to a pair of cores of its own
# in the pinned mode.
worker() {
    local tree=$1 mode=$2 index=$3 regex=$4 count=$5 i pin=() jobs=4
    if [ "$mode" = pinned ]; then
        local first=$(((index * 2) % cores))
        pin=(taskset -c "${cpus[$first]},${cpus[$(((first + 1) % cores))]}")
        jobs=2
    fi
    for ((i = 0; i < count; i++)); do
        local log="$out/$tree-$mode-w$index-r$i.log"
        "${pin[@]}" "$ov_root/scripts/with-x-server.sh" ctest --test-dir "$ov_root/build/$tree" \
            --output-on-failure --parallel "$jobs" -R "$regex" >"$log" 2>&1 || true
    done
}

# Stopped early, the workers and the load stop too: each worker's process
# group is its own.
set -m
load=
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do kill -- -"$pid" 2>/dev/null || true; done
    [ -z "$load" ] || kill "$load" 2>/dev/null || true
}
trap 'stop_all; exit 130' INT TERM

for tree in $trees; do
    ov_build_tree "$tree" >"$out/$tree.build.txt" 2>&1 || { cat "$out/$tree.build.txt"; exit 1; }
    mapfile -t suites < <(suites_of "$tree")
    if [ ${#suites[@]} -eq 0 ]; then
        echo "== $tree: no suite matches"
        continue
    fi
    regex="^($(IFS='|'; echo "${suites[*]}"))\$"
    for mode in $modes; do
        echo "== $tree, $mode: ${#suites[@]} suites, $runs runs each"
        load=
        if [ "$mode" = load ]; then
            stress-ng --cpu "$cores" --quiet >/dev/null 2>&1 &
            load=$!
            workers=$(((cores + 3) / 4))
        else
            workers=$((cores / 2 > 0 ? cores / 2 : 1))
        fi
        [ "$workers" -le "$runs" ] || workers=$runs
        pids=()
        for ((w = 0; w < workers; w++)); do
            # The runs shared out among the workers.
            count=$(((runs - w + workers - 1) / workers))
            worker "$tree" "$mode" "$w" "$regex" "$count" &
            pids+=($!)
        done
        for pid in "${pids[@]}"; do wait "$pid"; done
        pids=()
        if [ -n "$load" ]; then
            kill "$load"
            wait "$load" 2>/dev/null || true
            load=
        fi
    done
done

# Every run's log names each suite it ran with its result; the logs without a
# failure go.
echo
echo "== failed runs, per tree, mode and suite (of $runs each)"
total=0
for log in "$out"/*.log; do
    [ -e "$log" ] || continue
    base=$(basename "$log" .log)
    key=${base%-w*}
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+ *(.*)$/\1 \2/p' "$log" |
        while read -r name result; do
            case $result in
            Passed*) echo "$key $name 0" ;;
            *) echo "$key $name 1" ;;
            esac
        done
    # A run that ended before its suites did, as on a hang, counts for each.
    grep -qE '^[0-9]+% tests passed' "$log" || echo "$key (run did not finish) 1"
done >"$out/results"
while read -r key name fail; do
    echo "$key $name $fail"
done <"$out/results" | sort | awk '
    { failed[$1 " " $2] += $3; seen[$1 " " $2] = 1 }
    END { for (k in seen) printf "%-40s %s\n", k, failed[k] }' | sort >"$out/summary"
cat "$out/summary"
for log in "$out"/*.log; do
    [ -e "$log" ] || continue
    if ! grep -qE '^100% tests passed' "$log"; then
        total=$((total + 1))
    else
        rm -f "$log"
    fi
done
echo "$total runs with a failure; their logs are in $out"
[ "$total" -eq 0 ]
