#pragma once

// How each sample format is read into the normalized value (a double, full
// scale -1.0 to +1.0) and written back from it. Every operation is a separate
// IEEE double operation in the order written; the sound library is built
// without contraction into fused multiply-adds, so results are bit-exact.
//
// Integer writes truncate toward zero and keep the low bytes of the result,
// so values beyond full scale wrap around; a NaN, an infinity or a value
// outside the integer truncated into gives that integer's minimum.

#include <cstdint>
#include <cstring>
#include <limits>

namespace SampleFormatRules {

enum class FormatClass { kAffine, kPowerOfTwo, kFloat, kDouble };

constexpr int NativeTwin(int id) {
  if (id == 26) return 25;
  return id >= 13 && id <= 24 ? id - 12 : id;
}

constexpr bool IsSwapped(int id) { return (id >= 13 && id <= 24) || id == 26; }

constexpr FormatClass ClassOf(int id) {
  switch (NativeTwin(id)) {
    case 3:
    case 4:
    case 25:
      return FormatClass::kPowerOfTwo;
    case 6:
      return FormatClass::kFloat;
    case 7:
      return FormatClass::kDouble;
    default:
      return FormatClass::kAffine;
  }
}

constexpr int StoredBytes(int id) {
  switch (NativeTwin(id)) {
    case 1:
    case 8:
      return 1;
    case 2:
    case 9:
      return 2;
    case 3:
    case 10:
      return 3;
    case 7:
      return 8;
    default:
      return 4;
  }
}

// Destinations that truncate into 64 bits (the unsigned 32-bit range and the
// big-endian unsigned 24-bit forms).
constexpr bool TruncatesWide(int id) { return id == 12 || id == 22 || id == 23 || id == 24; }

// Affine formats map min..max linearly onto -1.0..+1.0: v = x * S + O.
template <long long Min, long long Max>
struct AffineConstants {
  static constexpr double S = 2.0 / static_cast<double>(Max - Min);
  static constexpr double O = static_cast<double>(-Min) * S - 1.0;
  static constexpr double H = static_cast<double>(Max - Min) / 2.0;
};

// Reading scale of the 24- and 25-bit formats.
constexpr double PowerOfTwoReadScale(int id) {
  return NativeTwin(id) == 25 ? 1.0 / 16777216.0 : 1.0 / 8388608.0;
}

// Writing factor of the 24- and 25-bit formats; the big-endian 25-bit form
// writes full scale as 2^24.
constexpr double PowerOfTwoWriteFactor(int id) {
  if (id == 26) return 16777216.0;
  if (id == 25) return 16777215.0;
  return 8388607.0;
}

// Truncation toward zero into 32 bits (64 with Wide); a NaN, an infinity or
// a value outside that range gives the integer's minimum.
template <bool Wide>
inline long long Truncate(double p) {
  if constexpr (Wide) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!(p >= -kLimit && p < kLimit)) return std::numeric_limits<std::int64_t>::min();
  } else {
    if (!(p > -2147483649.0 && p < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<long long>(p);
}

// The stored bytes of a sample as an unsigned integer, first byte most
// significant for the byte-swapped formats.
template <int Id>
inline std::uint64_t LoadBytes(const unsigned char* p) {
  constexpr int n = StoredBytes(Id);
  std::uint64_t u = 0;
  if constexpr (IsSwapped(Id)) {
    for (int i = 0; i < n; ++i) u = (u << 8) | p[i];
  } else {
    for (int i = n - 1; i >= 0; --i) u = (u << 8) | p[i];
  }
  return u;
}

inline long long SignExtend(std::uint64_t u, int bits) {
  std::uint64_t sign = std::uint64_t{1} << (bits - 1);
  std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  u &= mask;
  return static_cast<long long>(u ^ sign) - static_cast<long long>(sign);
}

// The raw integer value of an integer sample.
template <int Id>
inline long long ReadRaw(const unsigned char* p) {
  std::uint64_t u = LoadBytes<Id>(p);
  switch (Id) {
    case 1:
    case 13:
      return SignExtend(u, 8);
    case 2:
    case 14:
      return SignExtend(u, 16);
    case 3:
    case 15:
    case 4:   // top byte of the word ignored
    case 16:  // first stored byte ignored
      return SignExtend(u, 24);
    case 5:
    case 17:
    case 25:
    case 26:
      return SignExtend(u, 32);
    case 11:  // top byte of the word ignored
      return static_cast<long long>(u & 0xFFFFFF);
    default:  // unsigned: zero-extended, the big-endian wide 24-bit form whole
      return static_cast<long long>(u);
  }
}

// Stores the low bytes of t in the destination's layout.
template <int Id>
inline void WriteRaw(long long t, unsigned char* p) {
  std::uint64_t u = static_cast<std::uint64_t>(t);
  auto b = [u](int i) { return static_cast<unsigned char>(u >> (8 * i)); };
  switch (Id) {
    case 1:
    case 8:
    case 13:
    case 20:
      p[0] = b(0);
      break;
    case 2:
    case 9:
      p[0] = b(0), p[1] = b(1);
      break;
    case 14:
    case 21:
      p[0] = b(1), p[1] = b(0);
      break;
    case 3:
    case 10:
      p[0] = b(0), p[1] = b(1), p[2] = b(2);
      break;
    case 15:
    case 22:
      p[0] = b(2), p[1] = b(1), p[2] = b(0);
      break;
    case 16:  // the sign is not carried into the first byte
      p[0] = 0, p[1] = b(2), p[2] = b(1), p[3] = b(0);
      break;
    case 17:
    case 23:
    case 24:
    case 26:
      p[0] = b(3), p[1] = b(2), p[2] = b(1), p[3] = b(0);
      break;
    default:  // 4, 5, 11, 12, 25
      p[0] = b(0), p[1] = b(1), p[2] = b(2), p[3] = b(3);
      break;
  }
}

template <typename T>
inline T LoadNative(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

template <typename T>
inline T LoadReversed(const unsigned char* p) {
  unsigned char reversed[sizeof(T)];
  for (unsigned i = 0; i < sizeof(T); ++i) reversed[i] = p[sizeof(T) - 1 - i];
  return LoadNative<T>(reversed);
}

template <typename T>
inline void StoreNative(T value, unsigned char* p) {
  std::memcpy(p, &value, sizeof(T));
}

template <typename T>
inline void StoreReversed(T value, unsigned char* p) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (unsigned i = 0; i < sizeof(T); ++i) p[i] = bytes[sizeof(T) - 1 - i];
}

template <int Id, long long Min, long long Max>
inline double ToNormalized(const unsigned char* p) {
  constexpr FormatClass kClass = ClassOf(Id);
  if constexpr (kClass == FormatClass::kAffine) {
    using C = AffineConstants<Min, Max>;
    return static_cast<double>(ReadRaw<Id>(p)) * C::S + C::O;
  } else if constexpr (kClass == FormatClass::kPowerOfTwo) {
    return static_cast<double>(ReadRaw<Id>(p)) * PowerOfTwoReadScale(Id);
  } else if constexpr (Id == 6) {
    return static_cast<double>(LoadNative<float>(p));
  } else if constexpr (Id == 18) {
    // Adding +0.0 turns -0.0 into +0.0 (and quiets a signalling NaN).
    return static_cast<double>(LoadReversed<float>(p)) + 0.0;
  } else if constexpr (Id == 7) {
    return LoadNative<double>(p);
  } else {
    return LoadReversed<double>(p);
  }
}

template <int Id, long long Min, long long Max>
inline void FromNormalized(double v, unsigned char* p) {
  constexpr FormatClass kClass = ClassOf(Id);
  if constexpr (kClass == FormatClass::kAffine) {
    using C = AffineConstants<Min, Max>;
    double scaled = (v - C::O) * C::H;
    WriteRaw<Id>(Truncate<TruncatesWide(Id)>(scaled), p);
  } else if constexpr (kClass == FormatClass::kPowerOfTwo) {
    double scaled = v * PowerOfTwoWriteFactor(Id);
    WriteRaw<Id>(Truncate<false>(scaled), p);
  } else if constexpr (Id == 6) {
    StoreNative(static_cast<float>(v), p);
  } else if constexpr (Id == 18) {
    StoreReversed(static_cast<float>(v + 0.0), p);
  } else if constexpr (Id == 7) {
    StoreNative(v, p);
  } else {
    StoreReversed(v, p);
  }
}

}  // namespace SampleFormatRules
