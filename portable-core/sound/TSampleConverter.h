#pragma once

#include "portable-core/sound/CSampleFunnel.h"
#include "portable-core/sound/SampleKernels.h"

// Converts runs from the format of SourceTraits to that of DestinationTraits
// through the normalized value, with the kernels of this processor. The rules
// and the pairs that depart from them are those of the reference loops
// (SampleConversionReference.h).
template <typename SourceTraits, typename DestinationTraits>
class TSampleConverter : public CSampleFunnel {
 public:
  explicit TSampleConverter(const CCountedPtr<Filter>& filter)
      : CSampleFunnel(SourceTraits::kID, DestinationTraits::kID, filter) {}

  void Convert(void* destination, const void* source, int count) override {
    if (count <= 0) return;
    auto* out = static_cast<unsigned char*>(destination);
    auto* in = static_cast<const unsigned char*>(source);
    const SampleKernelTable& kernels = SampleKernels();
    Filter* filter = mFilter.get();
    if (!filter) {
      kernels.convert[kSource - 1][kDestination - 1](out, in, count);
      return;
    }
    // 16-bit to float and 16-bit to its swapped form read x / 32768; the
    // latter writes trunc(v * 32767). Every other pair goes through doubles.
    const SampleKernel read = kReadsPowerOfTwo ? kernels.readShortPowerOfTwo[kSource == 14 ? 1 : 0]
                                               : kernels.convert[kSource - 1][6];
    const SampleKernel write = kExchangesBytes
                                   ? kernels.writeShortTimes32767[kDestination == 14 ? 1 : 0]
                                   : kernels.convert[6][kDestination - 1];
    FilterBlocks(*filter, read, write, SourceTraits::kBytes, DestinationTraits::kBytes, out, in,
                 count);
  }

 private:
  static constexpr int kSource = SourceTraits::kID;
  static constexpr int kDestination = DestinationTraits::kID;
  static constexpr bool kExchangesBytes =
      (kSource == 2 && kDestination == 14) || (kSource == 14 && kDestination == 2);
  static constexpr bool kReadsPowerOfTwo =
      kExchangesBytes || ((kSource == 2 || kSource == 14) && kDestination == 6);
};
