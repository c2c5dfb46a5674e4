#pragma once

// Helpers of the sound tests: byte strings of samples, a funnel run with guard
// bytes, and filters that record what they see.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "portable-core/sound/CSampleFunnel.h"

namespace sound_test {

using Bytes = std::vector<unsigned char>;

// "12 34 ab" to its bytes.
inline Bytes Hex(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  std::string token;
  while (in >> token) bytes.push_back(static_cast<unsigned char>(std::stoul(token, nullptr, 16)));
  return bytes;
}

inline std::string ToHex(const Bytes& bytes) {
  std::string text;
  static const char* digits = "0123456789ABCDEF";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// The native (little-endian) bytes of values.
template <typename T>
Bytes Le(std::initializer_list<T> values) {
  Bytes bytes;
  for (T value : values) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    bytes.insert(bytes.end(), b, b + sizeof(T));
  }
  return bytes;
}

template <typename T>
T FromLe(const Bytes& bytes, size_t index = 0) {
  T value;
  std::memcpy(&value, bytes.data() + index * sizeof(T), sizeof(T));
  return value;
}

inline double BitsToDouble(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline std::uint64_t DoubleBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline std::uint32_t FloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A filter that records its inputs and returns a function of them.
class RecordingFilter : public CSampleFunnel::Filter {
 public:
  explicit RecordingFilter(double factor = 1.0, double offset = 0.0)
      : mFactor(factor), mOffset(offset) {}
  double Process(double sample) override {
    mInputs.push_back(sample);
    return sample * mFactor + mOffset;
  }
  std::vector<double> mInputs;

 private:
  double mFactor;
  double mOffset;
};

// A filter that always answers the same value.
class ConstantFilter : public CSampleFunnel::Filter {
 public:
  explicit ConstantFilter(double value) : mValue(value) {}
  double Process(double) override { return mValue; }

 private:
  double mValue;
};

constexpr unsigned char kGuard = 0xCD;

// Converts the samples in input from one id to another and returns the bytes
// written; fails the test when the funnel writes past the run.
inline Bytes RunFunnel(int from, int to, const Bytes& input,
                 const CCountedPtr<CSampleFunnel::Filter>& filter = nullptr) {
  std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::Create(from, to, 1, filter);
  if (!funnel) {
    ADD_FAILURE() << "no funnel for " << from << " to " << to;
    return {};
  }
  const int inBytes = CSampleType(from).GetBytesPerSample();
  const int outBytes = CSampleType(to).GetBytesPerSample();
  const int count = static_cast<int>(input.size()) / inBytes;
  Bytes output(static_cast<size_t>(count * outBytes) + 16, kGuard);
  funnel->Convert(output.data(), input.data(), count);
  for (size_t i = static_cast<size_t>(count * outBytes); i < output.size(); ++i) {
    if (output[i] != kGuard) {
      ADD_FAILURE() << from << " to " << to << " wrote past the run";
      break;
    }
  }
  output.resize(static_cast<size_t>(count * outBytes));
  return output;
}

// The normalized value that one stored sample of a format reads as.
inline double Read(int from, const Bytes& sample) {
  return FromLe<double>(RunFunnel(from, 7, sample));
}

// The bytes that a normalized value is written as.
inline Bytes Write(double value, int to) { return RunFunnel(7, to, Le<double>({value})); }

}  // namespace sound_test
