// The sample-conversion kernels for the x86-64 baseline (SSE2).
#include "portable-core/sound/SampleKernelBodies.inc"

namespace {
constexpr SampleKernelTable kTable = MakeSampleKernelTable();
}  // namespace

const SampleKernelTable& SampleKernelsSSE2() { return kTable; }
