#include "portable-core/sound/TSampleConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SoundTestSupport.h"

namespace {

using namespace sound_test;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ReadCase {
  int id;
  const char* stored;
  double expected;
};

// Every format read at its extremes and at zero, exact to the bit.
TEST(SampleConversion, ReadingRulesAtTheExtremes) {
  const ReadCase cases[] = {
      {1, "80", -1.0},
      {1, "7F", 1.0},
      {1, "00", 0.0039215686274509665},
      {2, "00 80", -1.0},
      {2, "FF 7F", 1.0},
      {2, "00 00", 1.5259021896696368e-05},
      {3, "00 00 80", -1.0},
      {3, "FF FF 7F", 0.9999998807907104},
      {3, "01 00 00", 1.1920928955078125e-07},
      {4, "00 00 80 00", -1.0},
      {4, "FF FF 7F 00", 0.9999998807907104},
      {4, "01 00 00 7F", 1.1920928955078125e-07},  // top byte ignored
      {4, "00 00 80 12", -1.0},
      {25, "00 00 00 FF", -1.0},
      {25, "FF FF FF 00", 0.9999999403953552},
      {25, "00 00 00 01", 1.0},  // the whole word counts
      {25, "00 00 00 7F", 127.0},
      {5, "00 00 00 80", -1.0},
      {5, "FF FF FF 7F", 1.0},
      {5, "00 00 00 00", 2.3283064365386963e-10},
      {6, "00 00 80 BF", -1.0},
      {6, "00 00 80 3F", 1.0},
      {7, "00 00 00 00 00 00 F0 BF", -1.0},
      {8, "00", -1.0},
      {8, "FF", 1.0},
      {8, "80", 0.0039215686274509665},
      {9, "00 00", -1.0},
      {9, "FF FF", 1.0},
      {9, "00 80", 1.5259021896696368e-05},
      {10, "00 00 00", -1.0},
      {10, "FF FF FF", 1.0},
      {11, "00 00 00 00", -1.0},
      {11, "FF FF FF 00", 1.0},
      {11, "FF FF FF 7F", 1.0},  // top byte ignored
      {12, "00 00 00 00", -1.0},
      {12, "FF FF FF FF", 1.0},
      {12, "00 00 00 80", 2.3283064365386963e-10},
      {13, "80", -1.0},
      {13, "00", 0.0039215686274509665},
      {13, "7F", 1.0},
      {14, "80 00", -1.0},
      {14, "00 00", 1.5259021896696368e-05},
      {14, "7F FF", 1.0},
      {15, "80 00 00", -1.0},
      {15, "7F FF FF", 0.9999998807907104},
      {15, "00 00 01", 1.1920928955078125e-07},
      {15, "FF FF FF", -1.1920928955078125e-07},
      {16, "FF 00 00 01", 1.1920928955078125e-07},  // first byte ignored
      {16, "00 80 00 00", -1.0},
      {16, "7F 80 00 00", -1.0},
      {16, "00 7F FF FF", 0.9999998807907104},
      {17, "80 00 00 00", -1.0},
      {17, "7F FF FF FF", 1.0},
      {18, "BF 80 00 00", -1.0},
      {19, "3F F0 00 00 00 00 00 00", 1.0},
      {20, "00", -1.0},
      {20, "80", 0.0039215686274509665},
      {20, "FF", 1.0},
      {21, "80 00", 1.5259021896696368e-05},
      {21, "FF FF", 1.0},
      {22, "80 00 00", 5.96046483281043e-08},
      {22, "FF FF FF", 1.0},
      {23, "00 00 00 00", -1.0},
      {23, "00 FF FF FF", 1.0},
      {23, "00 80 00 00", 5.96046483281043e-08},
      {23, "01 00 00 00", 1.0000001192092967},  // the top byte is part of the value
      {23, "FF 00 00 00", 509.00003039837065},
      {24, "80 00 00 00", 2.3283064365386963e-10},
      {24, "FF FF FF FF", 1.0},
      {26, "01 00 00 00", 1.0},
      {26, "00 FF FF FF", 0.9999999403953552},
      {26, "FF 00 00 00", -1.0},
      {26, "7F 00 00 00", 127.0},
      {26, "FE 00 00 00", -2.0},
  };
  for (const ReadCase& c : cases) {
    double value = Read(c.id, Hex(c.stored));
    EXPECT_EQ(DoubleBits(value), DoubleBits(c.expected))
        << "id " << c.id << " bytes " << c.stored << " read " << value;
  }
}

TEST(SampleConversion, AffineOffsetsHaveTheirExactBitPatterns) {
  EXPECT_EQ(DoubleBits(Read(1, Hex("00"))), 0x3F70101010101000u);
  EXPECT_EQ(DoubleBits(Read(2, Hex("00 00"))), 0x3EF0001000100000u);
  // One step of the unsigned 24-bit forms is S = 2 / 16777215.
  EXPECT_EQ(DoubleBits(Read(10, Hex("01 00 00"))), DoubleBits(1.1920929665620903e-07 - 1.0));
  EXPECT_EQ(DoubleBits(1.1920929665620903e-07), 0x3E80000010000010u);
}

struct WriteCase {
  double value;
  int id;
  const char* stored;
};

// Every integer format written at full scale, at zero, beyond full scale
// (the low bytes of the truncation: the value wraps around; beyond the
// integer truncated into, its minimum) and from a NaN.
TEST(SampleConversion, WritingRulesWrapBeyondFullScale) {
  const WriteCase cases[] = {
      {-1.0, 1, "80"},
      {1.0, 1, "7F"},
      {0.0, 1, "00"},
      {2.0, 1, "FE"},
      {-2.0, 1, "01"},
      {kNaN, 1, "00"},
      {-1.0, 2, "00 80"},
      {1.0, 2, "FF 7F"},
      {3.0, 2, "FE 7F"},
      {-3.0, 2, "01 80"},
      {1.0, 3, "FF FF 7F"},
      {-1.0, 3, "01 00 80"},
      {1.5, 3, "FE FF BF"},
      {-1.5, 3, "02 00 40"},
      {-1.0, 4, "01 00 80 FF"},
      {1.0, 4, "FF FF 7F 00"},
      {-1.5, 4, "02 00 40 FF"},
      {1.0, 25, "FF FF FF 00"},
      {127.0, 25, "81 FF FF 7E"},         // 127 * (2^24 - 1): the word holds it
      {1000.0, 25, "00 00 00 80"},        // beyond 32 bits: the minimum
      {-1000.0, 25, "00 00 00 80"},
      {1.0, 5, "FF FF FF 7F"},
      {-1.0, 5, "00 00 00 80"},
      {1.5, 5, "00 00 00 80"},
      {kNaN, 5, "00 00 00 80"},
      {-1.0, 8, "00"},
      {1.0, 8, "FF"},
      {0.0, 8, "7F"},
      {2.0, 8, "7E"},
      {-2.0, 8, "81"},
      {1.0, 9, "FF FF"},
      {-1.5, 9, "01 C0"},
      {1.0, 10, "FF FF FF"},
      {1.5, 10, "FE FF 3F"},
      {1.0, 11, "FF FF FF 00"},
      {1.5, 11, "FE FF 3F 01"},
      {-1.0, 12, "00 00 00 00"},
      {0.0, 12, "FF FF FF 7F"},
      {1.0, 12, "FF FF FF FF"},
      {1.5, 12, "FE FF FF 3F"},
      {-1.5, 12, "01 00 00 C0"},
      {kNaN, 12, "00 00 00 00"},
      {1.0, 13, "7F"},
      {-2.0, 13, "01"},
      {1.0, 14, "7F FF"},
      {-1.0, 14, "80 00"},
      {2.0, 14, "FF FE"},
      {1.0, 15, "7F FF FF"},
      {-1.0, 15, "80 00 01"},
      {-2.0, 15, "00 00 02"},
      {-1.0, 16, "00 80 00 01"},
      {1.0, 16, "00 7F FF FF"},
      {-2.0, 16, "00 00 00 02"},
      {1.0, 17, "7F FF FF FF"},
      {-1.5, 17, "80 00 00 00"},
      {1.0, 20, "FF"},
      {-2.0, 20, "81"},
      {1.0, 21, "FF FF"},
      {1.0, 22, "FF FF FF"},
      {2.0, 22, "7F FF FE"},
      {1.0, 23, "00 FF FF FF"},
      {1.5, 23, "01 3F FF FE"},
      {-1.5, 23, "FF C0 00 01"},
      {1.0, 24, "FF FF FF FF"},
      {1.5, 24, "3F FF FF FE"},
      {1.0, 26, "01 00 00 00"},  // full scale is 2^24 in this form
      {-1.0, 26, "FF 00 00 00"},
      {0.5, 26, "00 80 00 00"},
      {1000.0, 26, "80 00 00 00"},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(ToHex(Write(c.value, c.id)), ToHex(Hex(c.stored))) << c.value << " to id " << c.id;
  }
}

TEST(SampleConversion, FloatAndDoubleWrites) {
  EXPECT_EQ(ToHex(Write(-0.0, 6)), "00 00 00 80");
  EXPECT_EQ(ToHex(Write(-0.0, 18)), "00 00 00 00");
  EXPECT_EQ(ToHex(Write(1.0, 18)), "3F 80 00 00");
  EXPECT_EQ(ToHex(Write(-0.0, 19)), "80 00 00 00 00 00 00 00");
  EXPECT_EQ(ToHex(Write(1e300, 6)), "00 00 80 7F");  // overflow gives an infinity
  // Nearest single-precision value, ties to even.
  EXPECT_EQ(FromLe<float>(Write(1.0 + std::ldexp(1.0, -24), 6)), 1.0f);
  EXPECT_EQ(FromLe<float>(Write(1.0 + 3 * std::ldexp(1.0, -24), 6)), 1.0f + std::ldexp(1.0f, -22));
}

struct PairCase {
  int from;
  int to;
  const char* input;
  const char* output;
};

TEST(SampleConversion, PairsBetweenNativeFormats) {
  const PairCase cases[] = {
      // char to short: -128, -1, 0, 1, 127
      {1, 2, "80 FF 00 01 7F", "00 80 7F FF 7F 00 80 01 FF 7F"},
      // short to char: -32768, 32767, -129, 384
      {2, 1, "00 80 FF 7F 7F FF 80 01", "80 7F 00 00"},
      // char to unsigned char and back
      {1, 8, "80 FF 00 7F", "00 7F 80 FF"},
      {8, 1, "00 7F 80 FF", "80 00 00 7F"},
      // char and unsigned char to float: the affine offset shows at zero
      {1, 6, "80 7F 00", "00 00 80 BF 00 00 80 3F 81 80 80 3B"},
      {8, 6, "00 80 FF", "00 00 80 BF 81 80 80 3B 00 00 80 3F"},
      // int to float: 0, -2^31, 2^31 - 1
      {5, 6, "00 00 00 00 00 00 00 80 FF FF FF 7F", "00 00 80 2F 00 00 80 BF 00 00 80 3F"},
      // short to float divides by 32768: -32768, 0, 1, 32767
      {2, 6, "00 80 00 00 01 00 FF 7F", "00 00 80 BF 00 00 00 00 00 00 00 38 00 FE 7F 3F"},
      // short to double keeps the affine reading: -32768, 0, 32767
      {2, 7, "00 80 00 00 FF 7F",
       "00 00 00 00 00 00 F0 BF 00 00 10 00 10 00 F0 3E 00 00 00 00 00 00 F0 3F"},
      // short to its byte-swapped form exchanges the bytes
      {2, 14, "34 12 FF 7F 00 80", "12 34 7F FF 80 00"},
      // same-format conversions move values toward zero
      {3, 3, "FF FF 7F 00 00 80 01 00 00 FF FF FF 00 00 00", "FE FF 7F 01 00 80 00 00 00 00 00 00 00 00 00"},
      {4, 4, "FF FF 7F 00 00 00 80 FF", "FE FF 7F 00 01 00 80 FF"},
      {25, 25, "FF FF FF 00 00 00 00 FF", "FE FF FF 00 01 00 00 FF"},
      {1, 1, "21 86 80 00 7F", "20 87 80 00 7F"},
      // the 25-bit forms keep every word between each other
      {25, 26, "00 00 00 7F FF FF FF 00 01 00 00 00", "7F 00 00 00 00 FF FF FF 00 00 00 01"},
      // float and double to themselves keep the bits, -0.0 and NaNs included
      {6, 6, "00 00 00 80 01 00 80 7F", "00 00 00 80 01 00 80 7F"},
      {7, 7, "00 00 00 00 00 00 00 80 01 00 00 00 00 00 F4 7F",
       "00 00 00 00 00 00 00 80 01 00 00 00 00 00 F4 7F"},
      {6, 18, "00 00 00 80", "00 00 00 00"},
      // float to char: -1, 0, -0, 0.5, -0.5, 1, 1.5, -1.5 (the last two wrap)
      {6, 1, "00 00 80 BF 00 00 00 00 00 00 00 80 00 00 00 3F 00 00 00 BF 00 00 80 3F 00 00 C0 3F 00 00 C0 BF",
       "80 00 00 3F C0 7F BE 41"},
      // float to int: 1.0, -1.0, and 1.5 beyond the 32-bit range: the minimum
      {6, 5, "00 00 80 3F 00 00 80 BF 00 00 C0 3F", "FF FF FF 7F 00 00 00 80 00 00 00 80"},
      // float to unsigned int: -1, 0, 1, then 1.5 and -1.5 wrapped (the low
      // 32 bits of the 64-bit truncation)
      {6, 12, "00 00 80 BF 00 00 00 00 00 00 80 3F 00 00 C0 3F 00 00 C0 BF",
       "00 00 00 00 FF FF FF 7F FF FF FF FF FE FF FF 3F 01 00 00 C0"},
      // a Wide24 word's top byte never reaches the value
      {4, 2, "00 00 80 55 FF FF 7F AA", "00 80 FE 7F"},
  };
  for (const PairCase& c : cases) {
    EXPECT_EQ(ToHex(RunFunnel(c.from, c.to, Hex(c.input))), ToHex(Hex(c.output)))
        << c.from << " to " << c.to << ": " << c.input;
  }
}

TEST(SampleConversion, PairsFromByteSwappedFormats) {
  const PairCase cases[] = {
      // 16-bit swapped to native: the bytes exchanged
      {14, 2, "12 34 7F FF 80 00 FF FF", "34 12 FF 7F 00 80 FF FF"},
      // to float: x / 32768
      {14, 6, "80 00 00 00 7F FF 00 01", "00 00 80 BF 00 00 00 00 00 FE 7F 3F 00 00 00 38"},
      // to itself: through the affine rules, not a copy
      {14, 14, "86 00 5A 00 7F FF 80 00 00 00 12 34", "86 01 59 FF 7F FF 80 00 00 00 12 34"},
      // swapped float: -0.0 becomes +0.0, a signalling NaN comes out quiet
      {18, 6, "80 00 00 00 7F 80 00 01", "00 00 00 00 01 00 C0 7F"},
      {18, 18, "80 00 00 00 7F 80 00 01 7F C0 00 01", "00 00 00 00 7F C0 00 01 7F C0 00 01"},
      {18, 7, "80 00 00 00", "00 00 00 00 00 00 00 00"},
      // swapped float to short uses the affine rule: 1, -1, 0, 0.5, -0.5, 1.5 wrapped
      {18, 2, "3F 80 00 00 BF 80 00 00 00 00 00 00 3F 00 00 00 BF 00 00 00 3F C0 00 00",
       "FF 7F 00 80 00 00 FF 3F 00 C0 FE BF"},
      // swapped double keeps every bit pattern
      {19, 7, "80 00 00 00 00 00 00 00 7F F4 00 00 00 00 00 01",
       "00 00 00 00 00 00 00 80 01 00 00 00 00 00 F4 7F"},
      {19, 19, "7F F4 00 00 00 00 00 01", "7F F4 00 00 00 00 00 01"},
      // the top byte of the swapped unsigned wide 24-bit form counts
      {23, 2, "01 00 00 00", "FF 7F"},
      {23, 9, "01 00 00 00", "FF FF"},
      {23, 2, "FF 00 00 00", "01 7F"},  // 509.00003 wraps
      // the swapped 25-bit form keeps its words, and moves values to Wide25
      {26, 26, "7F 00 00 00 00 FF FF FF 80 00 00 01", "7F 00 00 00 00 FF FF FF 80 00 00 01"},
      {26, 25, "00 FF FF FF FF 00 00 00 00 00 00 01", "FE FF FF 00 01 00 00 FF 00 00 00 00"},
      {15, 15, "7F FF FF 80 00 00 00 00 01 FF FF FF", "7F FF FE 80 00 01 00 00 00 00 00 00"},
      {13, 1, "21 86 80 00 7F", "20 87 80 00 7F"},
      // swapped 32-bit to int: not a byte reversal
      {17, 5, "08 7D 8A 40 7F FF FF FF 80 00 00 00 00 00 00 00",
       "3F 8A 7D 08 FF FF FF 7F 00 00 00 80 00 00 00 00"},
  };
  for (const PairCase& c : cases) {
    EXPECT_EQ(ToHex(RunFunnel(c.from, c.to, Hex(c.input))), ToHex(Hex(c.output)))
        << c.from << " to " << c.to << ": " << c.input;
  }
}

TEST(SampleConversion, SameFormatSweepsMoveTheExpectedNumberOfValues) {
  Bytes chars;
  for (int v = -128; v <= 127; ++v) chars.push_back(static_cast<unsigned char>(v));
  Bytes charsOut = RunFunnel(1, 1, chars);
  int moved = 0;
  for (int i = 0; i < 256; ++i) {
    int in = static_cast<signed char>(chars[i]), out = static_cast<signed char>(charsOut[i]);
    if (in != out) {
      ++moved;
      EXPECT_EQ(std::abs(out), std::abs(in) - 1) << in;
    }
  }
  EXPECT_EQ(moved, 32);

  std::vector<short> shorts;
  for (int v = -32768; v <= 32767; ++v) shorts.push_back(static_cast<short>(v));
  Bytes shortBytes(shorts.size() * 2);
  std::memcpy(shortBytes.data(), shorts.data(), shortBytes.size());
  Bytes shortsOut = RunFunnel(2, 2, shortBytes);
  moved = 0;
  for (size_t i = 0; i < shorts.size(); ++i) {
    int out = FromLe<short>(shortsOut, i);
    if (out != shorts[i]) {
      ++moved;
      EXPECT_EQ(std::abs(out), std::abs(shorts[i]) - 1) << shorts[i];
    }
  }
  EXPECT_EQ(moved, 160);

  // char to unsigned char: 46 values land one below x + 128.
  Bytes unsignedOut = RunFunnel(1, 8, chars);
  int below = 0;
  for (int i = 0; i < 256; ++i) {
    int expected = static_cast<signed char>(chars[i]) + 128;
    if (unsignedOut[i] != expected) {
      ++below;
      EXPECT_EQ(unsignedOut[i], expected - 1);
    }
  }
  EXPECT_EQ(below, 46);
}

TEST(SampleConversion, ShortToCharMapsAroundZeroToZero) {
  Bytes input;
  for (int v = -129; v <= 384; ++v) {
    Bytes b = Le<short>({static_cast<short>(v)});
    input.insert(input.end(), b.begin(), b.end());
  }
  for (unsigned char out : RunFunnel(2, 1, input)) EXPECT_EQ(out, 0);
}

TEST(SampleConversion, FiltersSeeEverySampleInOrder) {
  CCountedPtr<RecordingFilter> identity(new RecordingFilter());
  // short to its swapped form through the filter: x / 32768 in, trunc(v * 32767) out
  Bytes out = RunFunnel(2, 14, Le<short>({32767, -32768, 1, -1}), identity);
  EXPECT_EQ(ToHex(out), "7F FE 80 01 00 00 00 00");
  ASSERT_EQ(identity->mInputs.size(), 4u);
  EXPECT_EQ(identity->mInputs[0], 0.999969482421875);
  EXPECT_EQ(identity->mInputs[1], -1.0);

  CCountedPtr<RecordingFilter> mirror(new RecordingFilter());
  out = RunFunnel(14, 2, Hex("7F FF 80 00 00 01 FF FF"), mirror);
  EXPECT_EQ(ToHex(out), "FE 7F 01 80 00 00 00 00");
  EXPECT_EQ(mirror->mInputs, (std::vector<double>{0.999969482421875, -1.0, 3.0517578125e-05,
                                                  -3.0517578125e-05}));

  CCountedPtr<RecordingFilter> swappedFloat(new RecordingFilter());
  RunFunnel(18, 6, Hex("80 00 00 00"), swappedFloat);
  ASSERT_EQ(swappedFloat->mInputs.size(), 1u);
  EXPECT_FALSE(std::signbit(swappedFloat->mInputs[0]));

  CCountedPtr<RecordingFilter> toFloat(new RecordingFilter());
  RunFunnel(2, 6, Le<short>({-32768, 16384}), toFloat);
  EXPECT_EQ(toFloat->mInputs, (std::vector<double>{-1.0, 0.5}));
}

// A filter result beyond full scale wraps in the integer destinations.
TEST(SampleConversion, FilterResultsBeyondFullScaleWrap) {
  CCountedPtr<ConstantFilter> two(new ConstantFilter(2.0));
  EXPECT_EQ(ToHex(RunFunnel(6, 7, Le<float>({0.0f}), two)), ToHex(Le<double>({2.0})));
  EXPECT_EQ(ToHex(RunFunnel(1, 2, Hex("00"), two)), "FE FF");  // -2
  EXPECT_EQ(ToHex(RunFunnel(1, 8, Hex("00"), two)), "7E");     // 126
  EXPECT_EQ(ToHex(RunFunnel(2, 14, Le<short>({0}), two)), "FF FE");  // trunc(2 * 32767), low 16 bits
  CCountedPtr<ConstantFilter> minusTwo(new ConstantFilter(-2.0));
  EXPECT_EQ(ToHex(RunFunnel(1, 2, Hex("00"), minusTwo)), "01 00");
}

TEST(SampleConversion, EmptyAndNegativeCountsTouchNothing) {
  CCountedPtr<RecordingFilter> filter(new RecordingFilter());
  for (int from : {2, 6, 14, 18}) {
    for (int to : {2, 6, 14, 7}) {
      std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::Create(from, to, 1, filter);
      ASSERT_TRUE(funnel);
      unsigned char out[8] = {kGuard, kGuard, kGuard, kGuard, kGuard, kGuard, kGuard, kGuard};
      const unsigned char in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      if (from == 6 && (to == 2 || to == 14)) continue;  // the quantizer, tested on its own
      for (int count : {0, -1, -2147483647}) funnel->Convert(out, in, count);
      for (unsigned char b : out) EXPECT_EQ(b, kGuard);
    }
  }
  EXPECT_TRUE(filter->mInputs.empty());
}

// Every pair reads and writes exactly count samples at their own widths, and
// full scale stays within one step of full scale.
TEST(SampleConversion, EveryPairKeepsToItsRunAndFullScale) {
  for (int from = 1; from <= 26; ++from) {
    for (int to = 1; to <= 26; ++to) {
      Bytes input = RunFunnel(7, from, Le<double>({-1.0, 1.0, 0.25, -0.25, 1.0}));
      Bytes output = RunFunnel(from, to, input);
      ASSERT_EQ(output.size(), 5u * CSampleType(to).GetBytesPerSample());
      Bytes asDouble = RunFunnel(to, 7, output);
      for (int i = 0; i < 5; ++i) {
        double expected = i == 0 ? -1.0 : i == 2 ? 0.25 : i == 3 ? -0.25 : 1.0;
        EXPECT_NEAR(FromLe<double>(asDouble, i), expected, 1.0 / 60.0)
            << from << " to " << to << " sample " << i;
      }
    }
  }
}

}  // namespace
