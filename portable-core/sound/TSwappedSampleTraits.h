#pragma once

#include "portable-core/sound/SampleFormatRules.h"
#include "portable-core/sound/SampleStorageTypes.h"

// Traits of a byte-swapped (big-endian) sample format; NativeType is the type
// through which the reversed bytes are read and written.
template <typename T, long long Min, long long Max, int Id, typename NativeType>
struct TSwappedSampleTraits {
  using ValueType = T;
  using NativeValueType = NativeType;
  static constexpr long long kMinimum = Min;
  static constexpr long long kMaximum = Max;
  static constexpr int kID = Id;
  static constexpr int kBytes = static_cast<int>(sizeof(T));
  static_assert(kBytes == SampleFormatRules::StoredBytes(Id));

  static double ToNormalized(const unsigned char* sample) {
    return SampleFormatRules::ToNormalized<Id, Min, Max>(sample);
  }
  static void FromNormalized(double value, unsigned char* sample) {
    SampleFormatRules::FromNormalized<Id, Min, Max>(value, sample);
  }
};
