// The plain peer loops built with -O3 for AVX2 (see bench/peers.cmake): the
// same instruction set as the AVX2 kernels they are timed beside.
#define PONTARO_PEER_LOOPS VectorisedLoopsAVX2
#include "SamplePeerLoops.inc"
