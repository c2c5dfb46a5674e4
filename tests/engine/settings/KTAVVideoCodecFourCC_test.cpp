/*
 * Checks the codec code given for each compression: Auto yields the same code as H264, while None
 * and a value such as 9 yield 0.
 */
#include "engine/settings/KTAVVideoCodecFourCC.h"

#include <gtest/gtest.h>

namespace {

TEST(KTAVVideoCodecFourCCTest, NamesTheCodecOfEachCompression)
{
    EXPECT_EQ(KTAVGetVideoCodecFourCC(KTAVVideoCompression::None), 0u);
    EXPECT_EQ(KTAVGetVideoCodecFourCC(KTAVVideoCompression::H264), KTAVMakeFourCC("H264"));
    EXPECT_EQ(KTAVGetVideoCodecFourCC(KTAVVideoCompression::HEVC), KTAVMakeFourCC("HEVC"));
    EXPECT_EQ(KTAVGetVideoCodecFourCC(KTAVVideoCompression::Auto), KTAVMakeFourCC("H264"));
    EXPECT_EQ(KTAVGetVideoCodecFourCC(static_cast<KTAVVideoCompression>(9)), 0u);
}

} // namespace
