# The environment in which README's run command starts Pontaro on its
# embedded defaults; sourced with the build folder as $1 (by scripts/run.sh
# and the end-to-end test). Each setting the caller has already made stays.
#   . scripts/pontaro-env.sh build/default
export NDI_RUNTIME_DIR_V3=${NDI_RUNTIME_DIR_V3:-$1/ndi-runtime/standin}
export PONTARO_NDI_SIM_RECEIVERS=${PONTARO_NDI_SIM_RECEIVERS:-1}
# The runtime keeps no picture's bytes for tests: a run for people does not read them.
export PONTARO_NDI_SIM_KEEP_PICTURES=${PONTARO_NDI_SIM_KEEP_PICTURES:-0}
export PONTARO_NDI_SIM_OUTPUT=${PONTARO_NDI_SIM_OUTPUT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/ndi-output}
mkdir -p "$PONTARO_NDI_SIM_OUTPUT"
