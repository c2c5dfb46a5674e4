#!/usr/bin/env bash
# Set-up, build and run Pontaro's main program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset default
cmake --build --preset default -j "$(nproc)"
echo "run: Pontaro's main program is not built yet." >&2
exit 1
