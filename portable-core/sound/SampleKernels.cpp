#include "portable-core/sound/SampleKernels.h"

#include "portable-core/base/NoxCpuFeatures.h"

const SampleKernelTable& SampleKernels() {
  // The feature word is filled before main; it is read on every call so that
  // a test override of it takes effect.
  return (NoxCpuInfo.featureFlags & NoxCpuAVX2) != 0 ? SampleKernelsAVX2() : SampleKernelsSSE2();
}
