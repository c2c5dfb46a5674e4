/*
 * Runs the same samples through plain reference loops and through the kernels, and compares the
 * bytes. kReference holds one reference function per pair of ids, and Levels lists the kernel
 * tables this processor can run. Some tests call a table directly; others go through CSampleFunnel
 * and use CNoxCpuFeatureOverride to steer the dispatcher to the level's table. Samples and
 * QuantizerFloats produce the inputs from fixed seeds, so a failure can be repeated, and guard
 * bytes around the output reveal stray writes.
 */
#include "portable-core/sound/SampleKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SoundTestSupport.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/sound/CSampleType.h"
#include "portable-core/sound/SampleConversionReference.h"
#include "tests/support/sound/PlainFloatToShortLoop.h"

// Every kernel against the reference loops, byte for byte: all 676 pairs,
// with and without a filter, on odd lengths and unaligned starts, at every
// instruction-set level this processor has.

namespace {

using namespace sound_test;
using Reference = void (*)(void*, const void*, int, CSampleFunnel::Filter*);

// Fills the row of one source type. Ids start at 1 and indexes at 0, so Offsets 0..25 become
// destination ids 1..26; Source 6 with offset 1 puts Pair<6, 2> at table[5][1].
template <int Source, int... Offsets>
constexpr void FillReferenceRow(Reference (&table)[26][26], std::integer_sequence<int, Offsets...>) {
  ((table[Source - 1][Offsets] = &SampleConversionReference::Pair<Source, Offsets + 1>::Convert), ...);
}

// Expands the same sequence a second time for the sources. It is also passed on whole as rows, so
// each of the 26 sources gets all 26 destinations.
template <int... Offsets>
constexpr void FillReference(Reference (&table)[26][26], std::integer_sequence<int, Offsets...> rows) {
  (FillReferenceRow<Offsets + 1>(table, rows), ...);
}

struct ReferenceTable {
  // The empty initializer is needed: before C++20 a constexpr constructor must have every member
  // initialized, even if its body then fills them all.
  Reference convert[26][26] = {};
  constexpr ReferenceTable() { FillReference(convert, std::make_integer_sequence<int, 26>{}); }
};
constexpr ReferenceTable kReference;

struct Level {
  const char* name;
  const SampleKernelTable* table;
  // The feature word that makes the dispatcher choose this table; tests that call the table
  // directly do not use it.
  uint32_t featureFlags;
};

std::vector<Level> Levels() {
  // Flags without AVX2, so that the dispatcher picks the SSE2 table even on a processor that has
  // more.
  std::vector<Level> levels = {{"SSE2", &SampleKernelsSSE2(), NoxCpuSSE2 | NoxCpu64Bit}};
  // AVX2 instructions would fault on a processor without them, so the level is left out there.
  if (NoxGetCpuFeatureFlags() & NoxCpuAVX2)
    levels.push_back({"AVX2", &SampleKernelsAVX2(), NoxGetCpuFeatureFlags()});
  return levels;
}

// Values the float rules treat specially, then plain ones near full scale.
std::vector<double> SpecialValues() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.0, -2.0, 1.5, -1.5, inf, -inf,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::denorm_min(), 1e-40, 3e9, -3e9, 5e18,
                                -5e18, 1e300, -1e300};
  for (double edge : {1.0, -1.0}) {
    double up = edge, down = edge;
    for (int i = 0; i < 4; ++i) {
      up = std::nextafter(up, 10.0);
      down = std::nextafter(down, -10.0);
      values.push_back(up);
      values.push_back(down);
      // A double one step from 1.0 rounds back to 1.0f, which would test nothing new; the
      // neighbouring float is stored in that case.
      values.push_back(static_cast<float>(up) == static_cast<float>(edge)
                           ? std::nextafter(static_cast<float>(edge), 10.0f)
                           : static_cast<float>(up));
    }
  }
  return values;
}

// count samples of a format: random bytes, and for the float formats a mix of
// random bit patterns, special values and values around full scale.
Bytes Samples(int id, int count, std::mt19937& random) {
  const int width = CSampleType(id).GetBytesPerSample();
  Bytes bytes(static_cast<size_t>(count * width));
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  // 18 and 19 are the byte-swapped forms of 6 and 7. Their values are built in native order first
  // and reversed at the end of the loop.
  const int twin = id == 18 ? 6 : id == 19 ? 7 : id;
  if (twin != 6 && twin != 7) return bytes;
  const std::vector<double> specials = SpecialValues();
  std::uniform_real_distribution<double> nearFullScale(-1.25, 1.25);
  for (int i = 0; i < count; ++i) {
    // Of four equally likely picks, 0 keeps the random bits, 1 takes a special value, and 2 and 3
    // draw from -1.25..1.25, so that some samples lie past full scale.
    const int pick = static_cast<int>(random() % 4);
    if (pick == 0) continue;  // random bits
    const double value = pick == 1 ? specials[random() % specials.size()] : nearFullScale(random);
    unsigned char* sample = bytes.data() + i * width;
    if (twin == 6) {
      const float f = static_cast<float>(value);
      std::memcpy(sample, &f, 4);
    } else {
      std::memcpy(sample, &value, 8);
    }
    if (id != twin) {
      for (int k = 0; k < width / 2; ++k) std::swap(sample[k], sample[width - 1 - k]);
    }
  }
  return bytes;
}

// Lengths at and next to powers of two, so that both whole vectors and leftover samples occur, as
// do runs just short of and just past 256.
const int kCounts[] = {1, 2, 3, 5, 7, 8, 15, 16, 17, 31, 33, 63, 64, 65, 255, 256, 257, 1000};
// Byte shifts of input and output. The largest, 7 and 5, must stay within the 8 and 16 spare bytes
// the tests add to the buffers.
const int kOffsets[][2] = {{0, 0}, {1, 3}, {3, 1}, {7, 5}};

TEST(SampleKernels, EveryPairMatchesTheReferenceAtEveryLevel) {
  std::mt19937 random(17);
  for (const Level& level : Levels()) {
    for (int from = 1; from <= 26; ++from) {
      for (int to = 1; to <= 26; ++to) {
        const int outWidth = CSampleType(to).GetBytesPerSample();
        for (int count : kCounts) {
          // Ties the shift to the length: 8, 16, 64, 256 and 1000 run unshifted, 17 uses {1, 3}, 2
          // uses {3, 1} and 3 uses {7, 5}.
          const auto& offset = kOffsets[count % 4];
          const Bytes samples = Samples(from, count, random);
          Bytes in(samples.size() + 8);
          std::memcpy(in.data() + offset[0], samples.data(), samples.size());
          Bytes expected(static_cast<size_t>(count * outWidth), kGuard);
          kReference.convert[from - 1][to - 1](expected.data(), in.data() + offset[0], count, nullptr);
          Bytes out(expected.size() + 16, kGuard);
          level.table->convert[from - 1][to - 1](out.data() + offset[1], in.data() + offset[0], count);
          ASSERT_EQ(ToHex(Bytes(out.begin() + offset[1], out.begin() + offset[1] + expected.size())),
                    ToHex(expected))
              << level.name << ": " << from << " to " << to << ", " << count << " samples";
          // The whole buffer is searched, before the shifted start as well as behind the end: with
          // shift 5 there are 11 bytes left behind the output.
          for (size_t i = 0; i < out.size(); ++i) {
            if (i < size_t(offset[1]) || i >= offset[1] + expected.size()) {
              ASSERT_EQ(out[i], kGuard) << level.name << ": " << from << " to " << to << " wrote outside";
            }
          }
        }
      }
    }
  }
}

// A filter whose result depends on every sample before it, so that a sample
// handed over twice, skipped or out of order changes the output.
class RunningFilter : public CSampleFunnel::Filter {
 public:
  // The state depends on the number of calls: 0.125, 0.1875, 0.21875 and on toward 0.25. Two
  // samples of 1.0 therefore give 1.375 and then 1.3125. As the steps shrink, mInputs is what
  // still shows the order of the calls.
  double Process(double sample) override {
    mInputs.push_back(sample);
    mState = mState * 0.5 + 0.125;
    return sample * 1.5 - mState;
  }
  std::vector<double> mInputs;

 private:
  double mState = 0.0;
};

// Bit patterns of the inputs, so that NaNs compare.
std::vector<uint64_t> Patterns(const std::vector<double>& values) {
  std::vector<uint64_t> patterns;
  // NaN is the one value unequal to itself; NaNs all get the same mark, whatever their sign or
  // payload. The rest go by their bits, which keeps 0.0 and -0.0 apart.
  for (double value : values) patterns.push_back(value != value ? 1 : DoubleBits(value));
  return patterns;
}

TEST(SampleKernels, FilteredFunnelsMatchTheReferenceAtEveryLevel) {
  std::mt19937 random(29);
  for (const Level& level : Levels()) {
    // Has to be in place before Create and Convert run, and ends with this pass of the loop, so
    // the next level sets its own.
    CNoxCpuFeatureOverride features(level.featureFlags);
    for (int from = 1; from <= 26; ++from) {
      for (int to = 1; to <= 26; ++to) {
        for (int count : {1, 3, 255, 257, 700}) {
          const Bytes in = Samples(from, count, random);
          // Two filters, because each carries state: sharing one would start the reference where
          // the funnel left off.
          CCountedPtr<RunningFilter> ours(new RunningFilter), theirs(new RunningFilter);
          Bytes expected(static_cast<size_t>(count * CSampleType(to).GetBytesPerSample()));
          Bytes out(expected.size());
          std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::Create(from, to, 1, ours);
          funnel->Convert(out.data(), in.data(), count);
          // The quantizer never calls its filter, so the reference quantizes unfiltered samples
          // and both input lists stay empty.
          if (from == 6 && (to == 2 || to == 14)) {
            SampleConversionReference::Quantize(expected.data(), in.data(), count, to == 14);
          } else {
            kReference.convert[from - 1][to - 1](expected.data(), in.data(), count, theirs.get());
          }
          ASSERT_EQ(ToHex(out), ToHex(expected)) << level.name << ": " << from << " to " << to << ", "
                                                 << count << " samples with a filter";
          ASSERT_EQ(Patterns(ours->mInputs), Patterns(theirs->mInputs)) << from << " to " << to;
        }
      }
    }
  }
}

TEST(SampleKernels, QuantizerMatchesTheReferenceAtEveryLevel) {
  std::mt19937 random(41);
  for (const Level& level : Levels()) {
    for (int swap = 0; swap < 2; ++swap) {
      for (int count : kCounts) {
        const auto& offset = kOffsets[count % 4];
        const Bytes samples = Samples(6, count, random);
        Bytes in(samples.size() + 8);
        std::memcpy(in.data() + offset[0], samples.data(), samples.size());
        Bytes expected(static_cast<size_t>(2 * count));
        SampleConversionReference::Quantize(expected.data(), in.data() + offset[0], count, swap != 0);
        Bytes out(expected.size() + 16, kGuard);
        level.table->quantizeFloat[swap](out.data() + offset[1], in.data() + offset[0], count);
        ASSERT_EQ(ToHex(Bytes(out.begin() + offset[1], out.begin() + offset[1] + expected.size())),
                  ToHex(expected))
            << level.name << ", swap " << swap << ", " << count << " samples";
        EXPECT_EQ(out[offset[1] + expected.size()], kGuard);
      }
    }
  }
}

// The floats the quantizer's fast paths are checked on: the special values
// (NaN of either sign, the infinities, -0.0, the largest and smallest
// magnitudes), values past full scale and next to it, 0.5 (whose product is
// exactly 16383.5), the floats on both sides of every k / 32767, where a
// single-precision product would round across the integer, then random bit
// patterns and random values near full scale.
std::vector<float> QuantizerFloats() {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float largest = std::numeric_limits<float>::max();
  const float smallest = std::numeric_limits<float>::min();
  const float tiniest = std::numeric_limits<float>::denorm_min();
  std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f, 1.5f, -1.5f, 2.0f,
                               -2.0f, 1e10f, -1e10f, inf, -inf, nan, -nan,
                               std::numeric_limits<float>::signaling_NaN(), largest, -largest, smallest,
                               -smallest, tiniest, -tiniest, 1.0f / 32767.0f, -1.0f / 32767.0f};
  for (float edge : {1.0f, -1.0f}) {
    float up = edge, down = edge;
    for (int i = 0; i < 4; ++i) {
      values.push_back(up = std::nextafter(up, 10.0f));
      values.push_back(down = std::nextafter(down, -10.0f));
    }
  }
  // k / 32767 times 32767 lies right at the integer k, where the last bit decides between k and k
  // - 1 after truncation. With both neighbours and both signs this adds 32768 * 6 = 196608 values.
  for (int k = 0; k <= 32767; ++k) {
    const float x = static_cast<float>(k / 32767.0);
    for (float y : {std::nextafter(x, -2.0f), x, std::nextafter(x, 2.0f)}) {
      values.push_back(y);
      values.push_back(-y);
    }
  }
  std::mt19937 random(67);
  std::uniform_real_distribution<float> nearFullScale(-1.1f, 1.1f);
  for (int i = 0; i < (1 << 18); ++i) {
    // Taken as raw float bits, so NaNs, infinities and denormals can come up as well.
    const uint32_t bits = static_cast<uint32_t>(random());
    float x;
    std::memcpy(&x, &bits, sizeof x);
    values.push_back(x);
    values.push_back(nearFullScale(random));
  }
  return values;
}

Bytes QuantizedByTheReference(const std::vector<float>& in, bool swap) {
  Bytes expected(2 * in.size());
  SampleConversionReference::Quantize(expected.data(), in.data(), static_cast<int>(in.size()), swap);
  return expected;
}

// First sample that differs, for the message.
std::string FirstDifference(const std::vector<float>& in, const Bytes& out, const Bytes& expected) {
  for (size_t i = 0; i < in.size(); ++i) {
    if (std::memcmp(&out[2 * i], &expected[2 * i], 2) != 0) {
      uint32_t bits;
      std::memcpy(&bits, &in[i], sizeof bits);
      std::ostringstream text;
      text << "sample " << i << " (float bits 0x" << std::hex << bits << ", " << in[i] << "): "
           << ToHex(Bytes(out.begin() + 2 * i, out.begin() + 2 * i + 2)) << " instead of "
           << ToHex(Bytes(expected.begin() + 2 * i, expected.begin() + 2 * i + 2));
      return text.str();
    }
  }
  // An empty text means that all samples agree, which is what the callers compare with.
  return "";
}

// The vectorised quantizer of each level, through the dispatcher as the
// funnel calls it, in both byte orders.
TEST(SampleKernels, QuantizerGivesTheReferenceSamplesOnEdgeAndRandomFloatsAtEveryLevel) {
  const std::vector<float> in = QuantizerFloats();
  const int count = static_cast<int>(in.size());
  for (const Level& level : Levels()) {
    CNoxCpuFeatureOverride features(level.featureFlags);
    // Makes sure the override took effect; otherwise a level could pass on another level's
    // kernels.
    ASSERT_EQ(&SampleKernels(), level.table) << level.name;
    for (int to : {2, 14}) {
      const Bytes expected = QuantizedByTheReference(in, to == 14);
      Bytes out(expected.size(), kGuard);
      CSampleFunnel::Create(6, to, 1, nullptr)->Convert(out.data(), in.data(), count);
      EXPECT_EQ(FirstDifference(in, out, expected), "") << level.name << ", float to type " << to;
    }
  }
}

// The benchmarks time the quantizer beside this plain branchless loop; the
// two must do the same work, sample for sample.
TEST(SampleKernels, BenchmarkBranchlessPeerGivesTheQuantizerSamples) {
  const std::vector<float> in = QuantizerFloats();
  const Bytes expected = QuantizedByTheReference(in, false);
  std::vector<int16_t> samples(in.size());
  PlainFloatToShortLoop(samples.data(), in.data(), static_cast<int>(in.size()));
  Bytes out(expected.size());
  std::memcpy(out.data(), samples.data(), out.size());
  EXPECT_EQ(FirstDifference(in, out, expected), "");
}

TEST(SampleKernels, InPlaceFiltersMatchTheReferenceAtEveryLevel) {
  std::mt19937 random(53);
  for (const Level& level : Levels()) {
    CNoxCpuFeatureOverride features(level.featureFlags);
    for (int id : {1, 2, 5, 6, 7}) {
      for (int count : {1, 17, 256, 513}) {
        const Bytes in = Samples(id, count, random);
        CCountedPtr<RunningFilter> ours(new RunningFilter), theirs(new RunningFilter);
        Bytes out = in, expected = in;
        // An in-place filter works on the first buffer alone, so the source is null.
        CSampleFunnel::CreateSampleFilter(id, ours)->Convert(out.data(), nullptr, count);
        // The type id is a template argument of Filter, so each id of the loop needs a case here;
        // default serves 7, and a new id without a case would end up there too.
        switch (id) {
          case 1: SampleConversionReference::Filter<1>(expected.data(), count, theirs.get()); break;
          case 2: SampleConversionReference::Filter<2>(expected.data(), count, theirs.get()); break;
          case 5: SampleConversionReference::Filter<5>(expected.data(), count, theirs.get()); break;
          case 6: SampleConversionReference::Filter<6>(expected.data(), count, theirs.get()); break;
          default: SampleConversionReference::Filter<7>(expected.data(), count, theirs.get()); break;
        }
        ASSERT_EQ(ToHex(out), ToHex(expected)) << level.name << ": type " << id << ", " << count;
      }
    }
  }
}

TEST(SampleKernels, TheDispatcherPicksAVX2OnlyWhenTheFeatureWordHasIt) {
  {
    // AVX alone is not enough: without the AVX2 flag the SSE2 table is chosen. The braces end the
    // override before the feature word is read again below.
    CNoxCpuFeatureOverride baseline(NoxCpuSSE2 | NoxCpuSSE41 | NoxCpuAVX);
    EXPECT_EQ(&SampleKernels(), &SampleKernelsSSE2());
  }
  if (NoxGetCpuFeatureFlags() & NoxCpuAVX2) {
    CNoxCpuFeatureOverride full(NoxGetCpuFeatureFlags());
    EXPECT_EQ(&SampleKernels(), &SampleKernelsAVX2());
  }
}

}  // namespace
