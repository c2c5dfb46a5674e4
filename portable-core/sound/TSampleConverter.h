#pragma once

#include <cstring>

#include "portable-core/sound/CSampleFunnel.h"
#include "portable-core/sound/SampleFormatRules.h"

// Converts runs from the format of SourceTraits to that of DestinationTraits
// through the normalized value.
template <typename SourceTraits, typename DestinationTraits>
class TSampleConverter : public CSampleFunnel {
 public:
  explicit TSampleConverter(const CCountedPtr<Filter>& filter)
      : CSampleFunnel(SourceTraits::kID, DestinationTraits::kID, filter) {}

  void Convert(void* destination, const void* source, int count) override {
    if (count <= 0) return;
    auto* out = static_cast<unsigned char*>(destination);
    auto* in = static_cast<const unsigned char*>(source);
    Filter* filter = mFilter.get();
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

 private:
  static constexpr int kSource = SourceTraits::kID;
  static constexpr int kDestination = DestinationTraits::kID;
  static constexpr int kSourceBytes = SourceTraits::kBytes;
  static constexpr int kDestinationBytes = DestinationTraits::kBytes;

  // Float and double to themselves keep every bit pattern.
  static constexpr bool kCopies = kSource == kDestination && (kSource == 6 || kSource == 7);
  // 16-bit between its two byte orders: the bytes exchanged, or with a filter
  // read as x / 32768 and written as trunc(v * 32767).
  static constexpr bool kExchangesBytes =
      (kSource == 2 && kDestination == 14) || (kSource == 14 && kDestination == 2);
  // 16-bit to float reads x / 32768.
  static constexpr bool kReadsPowerOfTwo =
      kExchangesBytes || ((kSource == 2 || kSource == 14) && kDestination == 6);

  static double Read(const unsigned char* sample) {
    if constexpr (kReadsPowerOfTwo) {
      return static_cast<double>(SampleFormatRules::ReadRaw<kSource>(sample)) * (1.0 / 32768.0);
    } else {
      return SourceTraits::ToNormalized(sample);
    }
  }

  static void Write(double value, unsigned char* sample) {
    if constexpr (kExchangesBytes) {
      long long t = SampleFormatRules::Truncate<false>(value * 32767.0, -32768, 32767);
      SampleFormatRules::WriteRaw<kDestination>(t, sample);
    } else {
      DestinationTraits::FromNormalized(value, sample);
    }
  }
};
