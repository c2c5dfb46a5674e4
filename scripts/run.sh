#!/usr/bin/env bash
# Set-up, build and start Pontaro in one step, on its embedded defaults: the
# simulated capture device and, unless NDI_RUNTIME_DIR_V3 names another
# runtime, the project's stand-in NDI runtime reporting one receiver and
# writing what it receives into "ndi-output" of the clone (unless
# PONTARO_NDI_SIM_OUTPUT names another folder).
#   scripts/run.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target pontaro ndi_runtime_standin
. "$root/scripts/pontaro-env.sh" "$root/build/default"
exec "$root/build/default/application/main/pontaro"
