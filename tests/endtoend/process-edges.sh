#!/usr/bin/env bash
# The application as README's run command starts it, with its standard
# output and error read by a reader that goes after three lines
# (pontaro 2>&1 | head -3): it captures on. A second launch on the same data
# folder says that one is already running and ends with status 0 without
# sending. Then SIGTERM, and SIGHUP again and again during the clean-up:
# exit status 0 and every NDI sender destroyed.
#   process-edges.sh <pontaro binary> <build folder>
set -uo pipefail
binary=$1
build=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/config"
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config PONTARO_NDI_SIM_OUTPUT=$work/out
unset NDI_RUNTIME_DIR_V3 PONTARO_NDI_SIM_RECEIVERS PONTARO_USB_SIM PONTARO_USB_SIM_PPM
. "$root/scripts/pontaro-env.sh" "$build"

failed=0
fail() { echo "FAILED: $*"; failed=1; }
# Lines of stats.txt that match, 0 before it exists.
count() { local n; n=$(grep -c "$1" "$work/out/stats.txt" 2>/dev/null); echo "${n:-0}"; }
made() { count 'sender ".*" created'; }

"$binary" </dev/null > >(head -3 >/dev/null) 2>&1 &
pid=$!
# Five seconds of pictures sent: by then the reader has long gone.
for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    [ "$(count ' video/s')" -ge 5 ] && break
    sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    fail "the first instance ended (status $?) once its reader had gone"
    exit 1
fi

before=$(made)
timeout 30 "$binary" </dev/null >"$work/second.txt" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the second instance ended with status $status"
grep -q "Pontaro is already running" "$work/second.txt" || fail "the second instance did not say one is running"
[ "$(made)" -eq "$before" ] || fail "the second instance made an NDI sender"

kill -TERM "$pid"
# SIGHUP every 20 ms through the whole clean-up.
for _ in $(seq 1 1000); do
    kill -HUP "$pid" 2>/dev/null || break
    sleep 0.02
done
if kill -0 "$pid" 2>/dev/null; then
    fail "still running 20 s after SIGTERM"
    kill -KILL "$pid"
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM and SIGHUP"
gone=$(count 'sender destroyed')
[ "$(made)" -ge 1 ] || fail "no NDI sender was made"
[ "$(made)" -eq "$gone" ] || fail "$(made) NDI senders made, $gone destroyed"
if [ "$failed" -ne 0 ]; then
    echo "--- the second instance's log"
    tail -5 "$work/second.txt"
fi
exit "$failed"
