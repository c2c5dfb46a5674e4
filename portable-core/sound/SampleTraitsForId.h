/*
 * Maps a sample-format id to its traits type at compile time, so converters can be instantiated
 * from a pair of numbers. Ids 13 to 24 are the byte-swapped forms of 1 to 12, and 26 that of 25.
 */
#pragma once

// The traits type of each sample-format id 1 to 26.

#include "portable-core/sound/TSampleTraits.h"
#include "portable-core/sound/TSwappedSampleTraits.h"

// Left undefined, so an id without a specialization below fails to compile.
template <int Id>
struct SampleTraitsForId;

// Variadic because the commas inside the template argument list split the type into several macro
// arguments; __VA_ARGS__ joins them again.
#define PONTARO_SAMPLE_TRAITS(id, ...) \
  template <>                          \
  struct SampleTraitsForId<id> {       \
    using Type = __VA_ARGS__;          \
  }

// The range sets the affine scale: -128..127 gives S = 2/255 and O = 1/255, so -128 reads as -1.0,
// 127 as +1.0 and 0 as 1/255.
PONTARO_SAMPLE_TRAITS(1, TSampleTraits<char, -128ll, 127ll, 1>);
PONTARO_SAMPLE_TRAITS(2, TSampleTraits<short, -32768ll, 32767ll, 2>);
PONTARO_SAMPLE_TRAITS(3, TSampleTraits<Packed24, -8388608ll, 8388607ll, 3>);
PONTARO_SAMPLE_TRAITS(4, TSampleTraits<Wide24, -8388608ll, 8388607ll, 4>);
PONTARO_SAMPLE_TRAITS(5, TSampleTraits<int, -2147483648ll, 2147483647ll, 5>);
// The float and double branches of SampleFormatRules do not use the range.
PONTARO_SAMPLE_TRAITS(6, TSampleTraits<float, -1ll, 1ll, 6>);
PONTARO_SAMPLE_TRAITS(7, TSampleTraits<double, -1ll, 1ll, 7>);
// With a minimum of 0 the offset is -1.0: 0 reads as -1.0 and 255 as +1.0.
PONTARO_SAMPLE_TRAITS(8, TSampleTraits<unsigned char, 0ll, 255ll, 8>);
PONTARO_SAMPLE_TRAITS(9, TSampleTraits<unsigned short, 0ll, 65535ll, 9>);
PONTARO_SAMPLE_TRAITS(10, TSampleTraits<UnsignedPacked24, 0ll, 16777215ll, 10>);
PONTARO_SAMPLE_TRAITS(11, TSampleTraits<UnsignedWide24, 0ll, 16777215ll, 11>);
PONTARO_SAMPLE_TRAITS(12, TSampleTraits<unsigned int, 0ll, 4294967295ll, 12>);
PONTARO_SAMPLE_TRAITS(13, TSwappedSampleTraits<Swapped8Sample, -128ll, 127ll, 13, char>);
PONTARO_SAMPLE_TRAITS(14, TSwappedSampleTraits<Swapped16Sample, -32768ll, 32767ll, 14, short>);
PONTARO_SAMPLE_TRAITS(15, TSwappedSampleTraits<SwappedPacked24Sample, -8388608ll, 8388607ll, 15, int>);
PONTARO_SAMPLE_TRAITS(16, TSwappedSampleTraits<SwappedWide24Sample, -8388608ll, 8388607ll, 16, int>);
PONTARO_SAMPLE_TRAITS(17, TSwappedSampleTraits<Swapped32Sample, -2147483648ll, 2147483647ll, 17, int>);
PONTARO_SAMPLE_TRAITS(18, TSwappedSampleTraits<SwappedFloatSample, -1ll, 1ll, 18, float>);
PONTARO_SAMPLE_TRAITS(19, TSwappedSampleTraits<SwappedDoubleSample, -1ll, 1ll, 19, double>);
PONTARO_SAMPLE_TRAITS(20, TSwappedSampleTraits<SwappedUnsigned8Sample, 0ll, 255ll, 20, unsigned char>);
PONTARO_SAMPLE_TRAITS(21, TSwappedSampleTraits<SwappedUnsigned16Sample, 0ll, 65535ll, 21, unsigned short>);
PONTARO_SAMPLE_TRAITS(22, TSwappedSampleTraits<SwappedUnsignedPacked24Sample, 0ll, 16777215ll, 22, unsigned int>);
PONTARO_SAMPLE_TRAITS(23, TSwappedSampleTraits<SwappedUnsignedWide24Sample, 0ll, 16777215ll, 23, unsigned int>);
PONTARO_SAMPLE_TRAITS(24, TSwappedSampleTraits<SwappedUnsigned32Sample, 0ll, 4294967295ll, 24, unsigned int>);
PONTARO_SAMPLE_TRAITS(25, TSampleTraits<Wide25, -16777216ll, 16777215ll, 25>);
PONTARO_SAMPLE_TRAITS(26, TSwappedSampleTraits<SwappedWide25Sample, -16777216ll, 16777215ll, 26, int>);

#undef PONTARO_SAMPLE_TRAITS
