#pragma once

// The reference conversions: one sample at a time through the normalized
// value, straight from the format rules, with the per-sample filter called
// for each sample. The converters run the kernels of SampleKernels.h instead;
// these loops are what those kernels are held equal to, byte for byte.

#include <cstring>

#include "portable-core/sound/CSampleFunnel.h"
#include "portable-core/sound/SampleFormatRules.h"
#include "portable-core/sound/SampleTraitsForId.h"

namespace SampleConversionReference {

template <int Source, int Destination>
struct Pair {
  using SourceTraits = typename SampleTraitsForId<Source>::Type;
  using DestinationTraits = typename SampleTraitsForId<Destination>::Type;
  static constexpr int kSourceBytes = SourceTraits::kBytes;
  static constexpr int kDestinationBytes = DestinationTraits::kBytes;

  // Float and double to themselves keep every bit pattern.
  static constexpr bool kCopies =
      Source == Destination && (Source == 6 || Source == 7);
  // 16-bit between its two byte orders: the bytes exchanged, or with a filter
  // read as x / 32768 and written as trunc(v * 32767).
  static constexpr bool kExchangesBytes =
      (Source == 2 && Destination == 14) || (Source == 14 && Destination == 2);
  // 16-bit to float reads x / 32768.
  static constexpr bool kReadsPowerOfTwo =
      kExchangesBytes || ((Source == 2 || Source == 14) && Destination == 6);

  static double Read(const unsigned char* sample) {
    if constexpr (kReadsPowerOfTwo) {
      return static_cast<double>(SampleFormatRules::ReadRaw<Source>(sample)) * (1.0 / 32768.0);
    } else {
      return SourceTraits::ToNormalized(sample);
    }
  }

  static void Write(double value, unsigned char* sample) {
    if constexpr (kExchangesBytes) {
      long long t = SampleFormatRules::Truncate<false>(value * 32767.0);
      SampleFormatRules::WriteRaw<Destination>(t, sample);
    } else {
      DestinationTraits::FromNormalized(value, sample);
    }
  }

  static void Convert(void* destination, const void* source, int count,
                      CSampleFunnel::Filter* filter) {
    if (count <= 0) return;
    auto* out = static_cast<unsigned char*>(destination);
    auto* in = static_cast<const unsigned char*>(source);
    if (!filter) {
      if constexpr (kCopies) {
        std::memcpy(out, in, static_cast<size_t>(count) * kSourceBytes);
      } else if constexpr (kExchangesBytes) {
        for (int i = 0; i < count; ++i) out[2 * i] = in[2 * i + 1], out[2 * i + 1] = in[2 * i];
      } else {
        for (int i = 0; i < count; ++i) {
          Write(Read(in + i * kSourceBytes), out + i * kDestinationBytes);
        }
      }
      return;
    }
    for (int i = 0; i < count; ++i) {
      double value = filter->Process(Read(in + i * kSourceBytes));
      Write(value, out + i * kDestinationBytes);
    }
  }
};

// The in-place filter funnel of one format.
template <int Id>
void Filter(void* samples, int count, CSampleFunnel::Filter* filter) {
  using Traits = typename SampleTraitsForId<Id>::Type;
  if (count <= 0 || !filter) return;
  auto* bytes = static_cast<unsigned char*>(samples);
  for (int i = 0; i < count; ++i) {
    unsigned char* sample = bytes + i * Traits::kBytes;
    Traits::FromNormalized(filter->Process(Traits::ToNormalized(sample)), sample);
  }
}

// The float-to-16-bit quantizer's rule: -1.0 and below give -32768, above 1.0
// 32767, NaN 0, else trunc(x * 32767); with swap the bytes are big-endian.
inline short Quantize(double x) {
  if (x <= -1.0) return -32768;
  if (x > 1.0) return 32767;
  if (x != x) return 0;
  return static_cast<short>(x * 32767.0);
}

// The quantizer holds a filter like every funnel but does not call it.
inline void Quantize(void* destination, const void* source, int count, bool swap) {
  auto* out = static_cast<unsigned char*>(destination);
  auto* in = static_cast<const unsigned char*>(source);
  for (int i = 0; i < count; ++i) {
    float x;
    std::memcpy(&x, in + 4 * i, sizeof x);
    auto u = static_cast<unsigned short>(Quantize(static_cast<double>(x)));
    unsigned char low = static_cast<unsigned char>(u), high = static_cast<unsigned char>(u >> 8);
    out[2 * i] = swap ? high : low;
    out[2 * i + 1] = swap ? low : high;
  }
}

}  // namespace SampleConversionReference
