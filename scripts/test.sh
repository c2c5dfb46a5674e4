#!/usr/bin/env bash
# Set-up, configure, build and run the tests in one step.
#   scripts/test.sh [preset] [extra ctest arguments]
# Presets: default (optimised), asan (Address + UB sanitizers), tsan (Thread
# sanitizer).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
[ $# -gt 0 ] && shift

bash "$root/scripts/setup.sh"
cd "$root"
# The embedded CUDA kernel module must be what its source makes.
bash "$root/scripts/make-cuda-kernels.sh" --check
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)" "$@"
