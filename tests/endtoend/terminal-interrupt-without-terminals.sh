#!/usr/bin/env bash
# Ctrl-C at the terminal on a machine without terminals: terminal-interrupt.py
# must say that it needs one and exit with ctest's skip code, not fail with a
# traceback. The machine is made so in a mount namespace whose /dev/pts is an
# empty file system; where no namespace can be made, this check is skipped.
#
#     terminal-interrupt-without-terminals.sh <python> <script> <pontaro binary> <build folder>
set -u
python=$1 script=$2 binary=$3 build=$4
if unshare --mount true 2>/dev/null; then
    flags=(--mount)
elif unshare --mount --map-root-user true 2>/dev/null; then
    flags=(--mount --map-root-user)
else
    echo "SKIPPED: no mount namespace can be made here"
    exit 77
fi
output=$(unshare "${flags[@]}" bash -c 'mount -t tmpfs none /dev/pts || exit 2
    mount --bind /dev/null /dev/ptmx 2>/dev/null
    exec "$0" "$@"' "$python" "$script" "$binary" "$build" 2>&1)
status=$?
echo "$output"
if [ "$status" -ne 77 ]; then
    echo "FAILED: without terminals the test ended with status $status, not 77 (skipped)"
    exit 1
fi
if ! grep -q '^SKIPPED: this test needs a terminal' <<<"$output" || grep -q Traceback <<<"$output"; then
    echo "FAILED: without terminals the test did not say that it needs one"
    exit 1
fi
echo "PASSED: without terminals the test says that it needs one and is skipped"
