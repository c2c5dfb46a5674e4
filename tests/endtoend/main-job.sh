#!/usr/bin/env bash
# The main job as a user sees and hears it: starts the application as
# README's run command does (scripts/pontaro-env.sh), with its output, data
# and settings in a temporary folder, for SECONDS of real time; stops it with
# SIGTERM; then asks for exit status 0, "capture stopped" in its log, every
# NDI sender it made destroyed, no half-written picture left, and the output
# check's bar (scripts/check-output.py --strict).
#   main-job.sh <pontaro binary> <build folder> [SECONDS] [--stop AT FOR] [--ppm PPM]
# --stop stops the whole process (SIGSTOP) AT seconds in for FOR seconds and
# judges the output from two seconds after it; --ppm runs the simulated
# device's clock that far off and allows the pictures the drift costs.
set -uo pipefail
binary=$1
build=$2
seconds=${3:-60}
shift $(( $# < 3 ? $# : 3 ))
stop_at=""
stop_for=0
ppm=""
while [ $# -gt 0 ]; do
    case $1 in
        --stop) stop_at=$2; stop_for=$3; shift 3 ;;
        --ppm) ppm=$2; shift 2 ;;
        *) echo "main-job.sh: unknown argument $1"; exit 2 ;;
    esac
done
check=(--strict)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/config"

(
    export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config PONTARO_NDI_SIM_OUTPUT=$work/out
    unset NDI_RUNTIME_DIR_V3 PONTARO_NDI_SIM_RECEIVERS PONTARO_USB_SIM PONTARO_USB_SIM_PPM
    [ -z "$ppm" ] || export PONTARO_USB_SIM_PPM=$ppm
    . "$root/scripts/pontaro-env.sh" "$build"
    exec "$binary" >"$work/log.txt" 2>&1 </dev/null
) &
pid=$!
started=$(date +%s.%N)
if [ -n "$stop_at" ]; then
    sleep "$stop_at"
    kill -STOP "$pid"
    sleep "$stop_for"
    kill -CONT "$pid"
    # The runtime's arrival clock starts with the program: judge from two
    # seconds after the stall's end.
    check+=(--judge-from "$(python3 -c "import math; print(math.ceil($stop_at + $stop_for + 2))")")
fi
[ -z "$ppm" ] || check+=(--drift-ppm "$ppm")
python3 -c "import time; time.sleep(max(0.0, $started + $seconds - time.time()))"
kill -TERM "$pid"
for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAILED: still running 20 s after SIGTERM"
    kill -KILL "$pid"
fi
wait "$pid"
status=$?

failed=0
fail() { echo "FAILED: $*"; failed=1; }
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q "capture stopped" "$work/log.txt" || fail "no \"capture stopped\" in the log"
made=$(grep -c 'sender ".*" created' "$work/out/stats.txt" 2>/dev/null)
gone=$(grep -c 'sender destroyed' "$work/out/stats.txt" 2>/dev/null)
[ "${made:-0}" -ge 1 ] || fail "no NDI sender was made"
[ "${made:-0}" -eq "${gone:-0}" ] || fail "$made NDI senders made, $gone destroyed"
[ ! -e "$work/out/latest.png.part" ] || fail "latest.png.part left behind"
python3 "$root/scripts/check-output.py" "$work/out" "${check[@]}" || failed=1
if [ "$failed" -ne 0 ]; then
    echo "--- the application's log"
    grep -v "menu:" "$work/log.txt" | tail -40
    echo "--- stats.txt"
    tail -5 "$work/out/stats.txt"
fi
exit "$failed"
