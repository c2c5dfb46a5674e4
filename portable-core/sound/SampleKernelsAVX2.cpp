// The sample-conversion kernels built for AVX2 (see CMakeLists.txt); only
// SampleKernels() hands them out, and only on a processor that has AVX2.
#include "portable-core/sound/SampleKernelBodies.inc"

namespace {
constexpr SampleKernelTable kTable = MakeSampleKernelTable();
}  // namespace

const SampleKernelTable& SampleKernelsAVX2() { return kTable; }
