#pragma once

#include "portable-core/sound/SampleFormatRules.h"
#include "portable-core/sound/SampleStorageTypes.h"

// Traits of a native (little-endian or one-byte) sample format: its value
// type, range and id, and the two conversions every converter is built from.
template <typename T, long long Min, long long Max, int Id>
struct TSampleTraits {
  using ValueType = T;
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
