#include "engine/buffers/KTAVConstantsAudioFormats.h"

#include <gtest/gtest.h>

namespace {

TEST(KTAVConstantsTest, StandardAudioFormats)
{
    EXPECT_EQ(kKTAVAudioFormatStereoInt16.GetSampleRate(), 48000u);
    EXPECT_EQ(kKTAVAudioFormatStereoInt16.GetChannelCount(), 2u);
    EXPECT_EQ(kKTAVAudioFormatStereoInt16.GetSampleType(), KTAVAudioSampleTypeInt16);
    EXPECT_EQ(kKTAVAudioFormatStereoFloat.GetSampleType(), KTAVAudioSampleTypeFloat);
    EXPECT_EQ(kKTAVAudioFormatStereoFloat.GetChannelMask(), 0u);
}

} // namespace
