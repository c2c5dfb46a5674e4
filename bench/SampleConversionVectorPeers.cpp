// The plain peer loops built with -O3 (see bench/CMakeLists.txt), so that the
// compiler vectorises them.
#define PONTARO_PEER_LOOPS VectorisedLoops
#include "SamplePeerLoops.inc"
