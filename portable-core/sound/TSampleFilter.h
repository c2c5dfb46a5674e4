#pragma once

#include "portable-core/sound/CSampleFunnel.h"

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
    for (int i = 0; i < count; ++i) {
      unsigned char* sample = samples + i * Traits::kBytes;
      Traits::FromNormalized(filter->Process(Traits::ToNormalized(sample)), sample);
    }
  }
};
