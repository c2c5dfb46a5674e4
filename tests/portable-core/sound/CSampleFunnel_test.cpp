/*
 * Checks which funnel CSampleFunnel::Create hands out for a pair of sample type ids. Float (6) to
 * 16-bit (2) or its swapped form (14) gives the quantizer, the other valid pairs a converter, and
 * ids outside 1..26 null. The block size matters to the quantizer alone, while a filter is held by
 * whichever funnel was made with it.
 */
#include "portable-core/sound/CSampleFunnel.h"

#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "portable-core/sound/RVMQFloatShortQuantizer.h"

namespace {

using namespace sound_test;

TEST(CSampleFunnelCreate, ChoosesTheQuantizerForFloatTo16Bit) {
  auto plain = CSampleFunnel::Create(6, 2, 2, nullptr);
  auto* quantizer = dynamic_cast<RVMQFloatShortQuantizer*>(plain.get());
  ASSERT_NE(quantizer, nullptr);
  EXPECT_FALSE(quantizer->IsSwapping());
  EXPECT_EQ(quantizer->GetBlockSize(), 2);
  EXPECT_EQ(plain->GetSourceType().GetID(), 6);
  EXPECT_EQ(plain->GetDestinationType().GetID(), 2);

  auto swapped = CSampleFunnel::Create(6, 14, 1, nullptr);
  quantizer = dynamic_cast<RVMQFloatShortQuantizer*>(swapped.get());
  ASSERT_NE(quantizer, nullptr);
  EXPECT_TRUE(quantizer->IsSwapping());
  // The quantizer names the native type 2 here, although 14 was asked for; the swapping shows in
  // IsSwapping.
  EXPECT_EQ(swapped->GetDestinationType().GetID(), 2);
}

TEST(CSampleFunnelCreate, ServesEveryOtherPairWithAConverter) {
  for (int from = 1; from <= 26; ++from) {
    for (int to = 1; to <= 26; ++to) {
      auto funnel = CSampleFunnel::Create(from, to, 1, nullptr);
      ASSERT_NE(funnel, nullptr) << from << " to " << to;
      bool quantizer = dynamic_cast<RVMQFloatShortQuantizer*>(funnel.get()) != nullptr;
      EXPECT_EQ(quantizer, from == 6 && (to == 2 || to == 14)) << from << " to " << to;
      // Left out for the quantizer, which reports 2 as its destination even for 14.
      if (!quantizer) {
        EXPECT_EQ(funnel->GetSourceType().GetID(), from);
        EXPECT_EQ(funnel->GetDestinationType().GetID(), to);
      }
    }
  }
}

TEST(CSampleFunnelCreate, RefusesIdsOutsideTheTable) {
  const int pairs[][2] = {{0, 2}, {27, 2}, {2, 0}, {2, 27}, {-1, 6}, {6, -1}, {6, 0}, {18, 99}};
  for (const auto& pair : pairs) {
    EXPECT_EQ(CSampleFunnel::Create(pair[0], pair[1], 1, nullptr), nullptr)
        << pair[0] << " to " << pair[1];
  }
}

TEST(CSampleFunnelCreate, QuantizerBlockSizeOfZeroIsRefused) {
  // The quantizer's refusal is a thrown int, unlike the null for a bad id.
  EXPECT_THROW(CSampleFunnel::Create(6, 2, 0, nullptr), int);
  // Other pairs ignore the block size.
  EXPECT_NE(CSampleFunnel::Create(2, 6, 0, nullptr), nullptr);
}

TEST(CSampleFunnelCreate, FunnelHoldsOneReferenceToItsFilter) {
  CCountedPtr<CSampleFunnel::Filter> filter(new RecordingFilter());
  const int before = filter->GetRefCount();
  // A converter, the quantizer, a swapped source and equal types: each adds one reference while it
  // lives and gives it back when destroyed.
  for (const auto& pair : {std::pair{2, 6}, std::pair{6, 2}, std::pair{18, 2}, std::pair{5, 5}}) {
    auto funnel = CSampleFunnel::Create(pair.first, pair.second, 1, filter);
    EXPECT_EQ(filter->GetRefCount(), before + 1);
    funnel.reset();
    EXPECT_EQ(filter->GetRefCount(), before);
  }
  auto inPlace = CSampleFunnel::CreateSampleFilter(2, filter);
  EXPECT_EQ(filter->GetRefCount(), before + 1);
  inPlace.reset();
  EXPECT_EQ(filter->GetRefCount(), before);
}

TEST(CSampleFunnelCreate, AudioBufferRoadRoundTrip) {
  // 16-bit to float, then back through the quantizer, as audio buffers do.
  auto toFloat = CSampleFunnel::Create(2, 6, 2, nullptr);
  auto toShort = CSampleFunnel::Create(6, 2, 2, nullptr);
  const short in[4] = {-32768, 32767, 0, 12345};
  float middle[4];
  short out[4];
  toFloat->Convert(middle, in, 4);
  toShort->Convert(out, middle, 4);
  EXPECT_EQ(middle[0], -1.0f);
  EXPECT_EQ(out[0], -32768);
  // The way in divides by 32768, the way back multiplies by 32767 and truncates: 32767 * 32767 /
  // 32768 = 32766.00003. In the same way 12345 comes back as 12344.6, cut to 12344.
  EXPECT_EQ(out[1], 32766);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 12344);
}

}  // namespace
