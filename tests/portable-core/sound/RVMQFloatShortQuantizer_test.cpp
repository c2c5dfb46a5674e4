/*
 * Pins down how float samples become 16-bit integers: scale by 32767, truncate toward zero, clamp
 * at full scale. Convert takes a count of samples, which must be a multiple of the block size
 * given to the constructor. A refused call or construction throws an int.
 */
#include "portable-core/sound/RVMQFloatShortQuantizer.h"

#include <gtest/gtest.h>

#include <limits>

#include "SoundTestSupport.h"
#include "portable-core/sound/SoundResults.h"

namespace {

using namespace sound_test;

TEST(RVMQFloatShortQuantizer, RefusesRunsThatAreNotWholeFrames) {
  RVMQFloatShortQuantizer quantizer(2, false, nullptr);
  const float in[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  short out[4] = {7, 7, 7, 7};
  try {
    // 3 samples do not fill blocks of 2. The refusal must come before any output is written, so
    // the 7s stay.
    quantizer.Convert(out, in, 3);
    FAIL() << "no exception";
  } catch (int code) {
    EXPECT_EQ(code, -50);
  }
  for (short s : out) EXPECT_EQ(s, 7);
  // Zero samples are whole blocks too: no throw, nothing written.
  quantizer.Convert(out, in, 0);
  for (short s : out) EXPECT_EQ(s, 7);
  quantizer.Convert(out, in, 4);
  // 0.5 * 32767 = 16383.5, cut to 16383.
  for (short s : out) EXPECT_EQ(s, 16383);
}

TEST(RVMQFloatShortQuantizer, RefusesBlockSizesBelowOne) {
  for (int blockSize : {0, -1, -2147483647 - 1}) {
    try {
      RVMQFloatShortQuantizer quantizer(blockSize, false, nullptr);
      FAIL() << "block size " << blockSize << " accepted";
    } catch (int code) {
      EXPECT_EQ(code, kSoundResultBadArgument);
    }
  }
}

TEST(RVMQFloatShortQuantizer, ClampsAndTruncates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    short out;
  };
  // -1.0 and below give -32768 rather than -32767, while -0.99999 * 32767 = -32766.67 is cut to
  // -32766. NaN gives 0.
  const Case cases[] = {{-1.5f, -32768}, {-1.0f, -32768}, {-0.99999f, -32766}, {0.0f, 0},
                        {-0.0f, 0},      {0.5f, 16383},   {-0.5f, -16383},     {1.0f, 32767},
                        {1.5f, 32767},   {nan, 0},        {inf, 32767},        {-inf, -32768}};
  RVMQFloatShortQuantizer quantizer(1, false, nullptr);
  for (const Case& c : cases) {
    short out = 7;
    quantizer.Convert(&out, &c.in, 1);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(RVMQFloatShortQuantizer, SwappedFormWritesBigEndianAtEachIndex) {
  RVMQFloatShortQuantizer quantizer(3, true, nullptr);
  const float in[3] = {1.0f, -1.0f, 0.5f};
  unsigned char out[8];
  std::memset(out, kGuard, sizeof out);
  quantizer.Convert(out, in, 3);
  // 32767, -32768 and 16383, high byte first. The 3 samples fill 6 bytes, and the last two still
  // hold the guard.
  EXPECT_EQ(ToHex(Bytes(out, out + 8)), "7F FF 80 00 3F FF CD CD");
}

// The quantizer holds the filter it was made with, but quantizes the samples
// as they are: the filter is never called.
TEST(RVMQFloatShortQuantizer, HoldsItsFilterWithoutCallingIt) {
  CCountedPtr<RecordingFilter> filter(new RecordingFilter(3.0));
  std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::Create(6, 2, 2, filter);
  EXPECT_EQ(funnel->GetFilter().get(), filter.get());
  const float in[4] = {0.5f, -0.5f, 0.25f, 0.0f};
  short out[4];
  funnel->Convert(out, in, 4);
  EXPECT_TRUE(filter->mInputs.empty());
  EXPECT_EQ(out[0], 16383);
  EXPECT_EQ(out[1], -16383);
  EXPECT_EQ(out[2], 8191);  // trunc(0.25 * 32767)
  EXPECT_EQ(out[3], 0);
}

}  // namespace
