// The plain peer loops at the project's optimisation level.
#define PONTARO_PEER_LOOPS PlainLoops
#include "SamplePeerLoops.inc"
