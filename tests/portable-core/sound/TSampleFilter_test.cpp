/*
 * Checks the funnels that filter a buffer in place, and two filters that can run inside them, one
 * taking its entries in turn and one fading. A sample is read as a double, passed through the
 * filter and written back in its own format, so integer samples meet the same scaling and
 * truncation as in a conversion between formats. Most tests use RecordingFilter, which scales and
 * offsets a value and keeps its input, to tell the filter's effect from that of the round trip.
 * Convert gets the buffer as its destination and a null source.
 */
#include "portable-core/sound/TSampleFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SoundTestSupport.h"
#include "portable-core/sound/CInterleavedFilter.h"
#include "portable-core/sound/CLinearFadeFilter.h"

namespace {

using namespace sound_test;

// The raw pointer goes straight into a counted pointer, so callers hand over a fresh object. A
// test that inspects its filter afterwards holds a CCountedPtr of its own instead.
std::unique_ptr<CSampleFunnel> FilterFunnel(int type, CSampleFunnel::Filter* filter) {
  return CSampleFunnel::CreateSampleFilter(type, CCountedPtr<CSampleFunnel::Filter>(filter));
}

TEST(TSampleFilter, ServesOnlyTheFiveCommonTypes) {
  CCountedPtr<CSampleFunnel::Filter> filter(new RecordingFilter());
  // The range runs past both ends of the ids 1 to 26, so -1, 0 and 27 must also give a null
  // funnel.
  for (int type = -1; type <= 27; ++type) {
    bool served = type == 1 || type == 2 || type == 5 || type == 6 || type == 7;
    std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::CreateSampleFilter(type, filter);
    EXPECT_EQ(funnel != nullptr, served) << type;
    if (funnel) {
      EXPECT_EQ(funnel->GetSourceType().GetID(), type);
      EXPECT_EQ(funnel->GetDestinationType().GetID(), type);
    }
  }
}

TEST(TSampleFilter, WithoutAFilterLeavesTheBufferAlone) {
  std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::CreateSampleFilter(1, nullptr);
  ASSERT_TRUE(funnel);
  // 33 and -122 are values the identity round trip moves, to 32 and -121, so finding them
  // unchanged shows that nothing was read and written back.
  signed char samples[3] = {33, -122, 5};
  funnel->Convert(samples, nullptr, 3);
  EXPECT_EQ(samples[0], 33);
  EXPECT_EQ(samples[1], -122);
}

// A char x reads as (2x + 1) / 255, and writing amounts to v * 127.5 - 0.5 truncated toward zero.
// For 33 that is exactly 33 on paper, but rounding leaves it just below and truncation gives 32.
TEST(TSampleFilter, IdentityOverCharMovesSomeValuesTowardZero) {
  auto funnel = FilterFunnel(1, new RecordingFilter());
  signed char samples[] = {-128, -1, 0, 1, 127, 33, -122};
  funnel->Convert(samples, nullptr, 7);
  const signed char expected[] = {-128, -1, 0, 1, 127, 32, -121};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(samples[i], expected[i]) << i;
}

TEST(TSampleFilter, IdentityKeepsTheExtremesOfShortAndInt) {
  auto shorts = FilterFunnel(2, new RecordingFilter());
  short s[] = {-32768, 0, 32767};
  shorts->Convert(s, nullptr, 3);
  EXPECT_EQ(s[0], -32768);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], 32767);

  auto ints = FilterFunnel(5, new RecordingFilter());
  int i[] = {-2147483647 - 1, -1, 0, 1, 2147483647};
  ints->Convert(i, nullptr, 5);
  EXPECT_EQ(i[0], -2147483647 - 1);
  EXPECT_EQ(i[1], -1);
  EXPECT_EQ(i[2], 0);
  EXPECT_EQ(i[3], 1);
  EXPECT_EQ(i[4], 2147483647);
}

TEST(TSampleFilter, IdentityOverShortMovesFewValuesOneStepTowardZero) {
  auto funnel = FilterFunnel(2, new RecordingFilter());
  std::vector<short> samples;
  for (int v = -32768; v <= 32767; ++v) samples.push_back(static_cast<short>(v));
  funnel->Convert(samples.data(), nullptr, static_cast<int>(samples.size()));
  int moved = 0;
  for (int v = -32768; v <= 32767; ++v) {
    const int out = samples[static_cast<size_t>(v + 32768)];
    if (out != v) {
      ++moved;
      EXPECT_EQ(std::abs(out), std::abs(v) - 1) << v;
    }
  }
  // All 65536 values are tried, so this count pins the rounding of the double arithmetic; an
  // algebraically equal formula evaluated in another order could move a different set.
  EXPECT_EQ(moved, 160);
}

TEST(TSampleFilter, ScaledSamplesWrapBeyondFullScale) {
  auto half = FilterFunnel(1, new RecordingFilter(0.5));
  signed char a[] = {-128, 127, -1, 1};
  half->Convert(a, nullptr, 4);
  EXPECT_EQ(a[0], -64);
  EXPECT_EQ(a[1], 63);
  // -1 reads as -1 / 255; halved and scaled back it is -0.75, which truncates to 0.
  EXPECT_EQ(a[2], 0);
  EXPECT_EQ(a[3], 0);

  auto twice = FilterFunnel(1, new RecordingFilter(2.0));
  signed char b[] = {100, -100};
  twice->Convert(b, nullptr, 2);
  EXPECT_EQ(b[0], -56);  // 200, wrapped
  // -100 reads as -199 / 255; doubled and scaled back it is -199.5, truncated to -199, whose low
  // byte is 57.
  EXPECT_EQ(b[1], 57);

  // Beyond the 32-bit range the truncation gives the minimum.
  auto ints = FilterFunnel(5, new RecordingFilter(4.0));
  int c[] = {2147483647, -2147483647};
  ints->Convert(c, nullptr, 2);
  EXPECT_EQ(c[0], -2147483647 - 1);
  EXPECT_EQ(c[1], -2147483647 - 1);
}

TEST(TSampleFilter, FloatAndDoubleGoStraightThrough) {
  auto floats = FilterFunnel(6, new RecordingFilter(3.0));
  float f[] = {0.5f, -1.0f};
  floats->Convert(f, nullptr, 2);
  EXPECT_EQ(f[0], 1.5f);
  EXPECT_EQ(f[1], -3.0f);

  auto doubles = FilterFunnel(7, new RecordingFilter(1.0, 0.125));
  double d[] = {0.1, 2.0};
  doubles->Convert(d, nullptr, 2);
  EXPECT_EQ(d[0], 0.1 + 0.125);
  EXPECT_EQ(d[1], 2.125);
  // Another pass would add 0.125 again and give 2.25, so an unchanged 2.125 shows that zero and
  // negative counts do nothing.
  doubles->Convert(d, nullptr, 0);
  doubles->Convert(d, nullptr, -1);
  EXPECT_EQ(d[1], 2.125);
}

TEST(CInterleavedFilter, TakesItsEntriesInTurnAcrossRuns) {
  CCountedPtr<RecordingFilter> a(new RecordingFilter(1.0, 10.0));
  CCountedPtr<RecordingFilter> b(new RecordingFilter(1.0, 20.0));
  CCountedPtr<CSampleFunnel::Filter> entries[2] = {a, b};
  CCountedPtr<CSampleFunnel::Filter> interleaved(new CInterleavedFilter(2, entries));
  std::unique_ptr<CSampleFunnel> funnel = CSampleFunnel::CreateSampleFilter(7, interleaved);

  double run[5] = {0, 1, 2, 3, 4};
  // An odd run leaves the turn on the second entry. The turn is kept in the filter and not
  // restarted by Convert, so a stream may be cut anywhere.
  funnel->Convert(run, nullptr, 5);
  EXPECT_EQ(run[0], 10);
  EXPECT_EQ(run[1], 21);
  EXPECT_EQ(run[4], 14);
  EXPECT_EQ(a->mInputs, (std::vector<double>{0, 2, 4}));
  EXPECT_EQ(b->mInputs, (std::vector<double>{1, 3}));

  double next[1] = {5};
  funnel->Convert(next, nullptr, 1);
  EXPECT_EQ(next[0], 25);  // the second run starts with the second entry
}

TEST(CInterleavedFilter, HoldsAReferenceToEachEntryUntilDestroyed) {
  CCountedPtr<RecordingFilter> a(new RecordingFilter());
  CCountedPtr<RecordingFilter> b(new RecordingFilter());
  CCountedPtr<CSampleFunnel::Filter> entries[2] = {a, b};
  // Taken after the entries array holds its own references, so the rise by one is the interleaved
  // filter's. b is held in the same way and starts from the same count.
  const int before = a->GetRefCount();
  {
    CCountedPtr<CInterleavedFilter> interleaved(new CInterleavedFilter(2, entries));
    EXPECT_EQ(a->GetRefCount(), before + 1);
    EXPECT_EQ(b->GetRefCount(), before + 1);
  }
  EXPECT_EQ(a->GetRefCount(), before);
  EXPECT_EQ(b->GetRefCount(), before);
}

TEST(CInterleavedFilter, EmptyEntriesPassSamplesThrough) {
  CCountedPtr<CSampleFunnel::Filter> entries[2] = {nullptr, nullptr};
  CCountedPtr<CInterleavedFilter> none(new CInterleavedFilter(0, entries));
  EXPECT_EQ(none->Process(0.25), 0.25);
  CCountedPtr<CInterleavedFilter> holes(new CInterleavedFilter(2, entries));
  EXPECT_EQ(holes->Process(0.5), 0.5);
}

// The gain is the level before the step is added, limited to the range -1 to 1, so a falling fade
// passes zero and ends by inverting the sample. Steps of 0.25 and 0.5 are exact in binary, which
// allows exact comparison.
TEST(CLinearFadeFilter, GainFollowsTheLevelLimitedToFullScale) {
  CCountedPtr<CLinearFadeFilter> rising(new CLinearFadeFilter(0.0, 0.25));
  const double up[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.0, 1.0};
  for (double gain : up) EXPECT_EQ(rising->Process(2.0), 2.0 * gain);
  EXPECT_EQ(rising->GetLevel(), 1.75);  // the level keeps growing

  CCountedPtr<CLinearFadeFilter> falling(new CLinearFadeFilter(1.0, -0.5));
  const double down[] = {1.0, 0.5, 0.0, -0.5, -1.0, -1.0, -1.0};
  for (double gain : down) EXPECT_EQ(falling->Process(0.5), 0.5 * gain);
}

}  // namespace
