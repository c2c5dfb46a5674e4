/*
 * Runs a filter over samples in their own buffer, and leaves them unchanged when there is no
 * filter or no sample.
 */
#pragma once

#include "portable-core/sound/CSampleFunnel.h"
#include "portable-core/sound/SampleKernels.h"

// Filters a run of samples of one format in place; the source is ignored.
template <typename Traits>
class TSampleFilter : public CSampleFunnel {
 public:
  explicit TSampleFilter(const CCountedPtr<Filter>& filter)
      : CSampleFunnel(Traits::kID, Traits::kID, filter) {}

  void Convert(void* destination, const void*, int count) override {
    Filter* filter = mFilter.get();
    if (count <= 0 || !filter) return;
    auto* samples = static_cast<unsigned char*>(destination);
    const SampleKernelTable& kernels = SampleKernels();
    // Ids count from 1, so id 2 is index 1; index 6 is the doubles between reading and writing.
    FilterBlocks(*filter, kernels.convert[Traits::kID - 1][6], kernels.convert[6][Traits::kID - 1],
                 Traits::kBytes, Traits::kBytes, samples, samples, count);
  }
};
