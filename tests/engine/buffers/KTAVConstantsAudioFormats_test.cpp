/*
 * Pins the values of the shared default audio formats: 48000 Hz stereo with 16-bit integer
 * samples, and a float one whose channel mask is 0.
 */
#include "engine/buffers/KTAVConstantsAudioFormats.h"

#include <gtest/gtest.h>

namespace {

TEST(KTAVConstantsTest, StandardAudioFormats)
{
    EXPECT_EQ(KTAVDefaultAudioFormatInt16.GetSampleRate(), 48000u);
    EXPECT_EQ(KTAVDefaultAudioFormatInt16.GetChannelCount(), 2u);
    EXPECT_EQ(KTAVDefaultAudioFormatInt16.GetSampleType(), KTAVAudioSampleTypeInt16);
    EXPECT_EQ(KTAVDefaultAudioFormatFloat.GetSampleType(), KTAVAudioSampleTypeFloat);
    EXPECT_EQ(KTAVDefaultAudioFormatFloat.GetChannelMask(), 0u);
}

} // namespace
