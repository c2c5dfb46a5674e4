#include "engine/buffers/KTAVMediaType.h"
#include "engine/buffers/KTAVNameTables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KTAVNameTables, SourceTypeNames)
{
    const struct {
        int32_t type;
        const char* name;
    } cases[] = {
        {0, "Unknown"}, {1, "AVTestGenerator"}, {2, "AudioDevice"}, {3, "AudioDeviceDefault"},
        {4, "AudioLoopbackDevice"}, {5, "(Unknown)"}, {6, "AudioTestGenerator"}, {7, "VideoTestGenerator"},
        {8, "D3DCapture"}, {9, "VideoCaptureDshow"}, {10, "(Unknown)"}, {11, "(Unknown)"},
        {12, "FilePlayer"}, {13, "VirtualCapture"}, {14, "(Unknown)"}, {-1, "(Unknown)"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(KTAVGetSourceTypeName(c.type), c.name) << c.type;
}

TEST(KTAVNameTables, CodecNamesRoundTripAndUnknowns)
{
    const char* names[] = {"None", "H264", "HEVC", "Auto"};
    for (int32_t codec = 0; codec < 4; ++codec) {
        EXPECT_EQ(KTAVGetVideoCodecName(codec), names[codec]);
        EXPECT_EQ(KTAVGetVideoCodecFromName(names[codec]), codec);
    }
    EXPECT_EQ(KTAVGetVideoCodecName(4), "(Unknown)");
    EXPECT_EQ(KTAVGetVideoCodecName(-1), "(Unknown)");
    // Exact, case-sensitive match; an unknown text falls back to "None".
    EXPECT_EQ(KTAVGetVideoCodecFromName("h264"), 0);
    EXPECT_EQ(KTAVGetVideoCodecFromName("H2640"), 0);
    EXPECT_EQ(KTAVGetVideoCodecFromName(""), 0);
}

TEST(KTAVNameTables, EncoderTypeNames)
{
    const char* names[] = {"<unknown>", "x264", "Intel", "AMD", "NVIDIA", "Lumicap OspreyS+", "VideoToolbox"};
    for (int32_t type = 0; type < 7; ++type)
        EXPECT_EQ(KTAVGetVideoEncoderTypeName(type), names[type]);
    EXPECT_EQ(KTAVGetVideoEncoderTypeName(7), "(Unknown)");
    EXPECT_EQ(KTAVGetVideoEncoderTypeName(-1), "(Unknown)");
}

TEST(KTAVNameTables, MediaTypeNames)
{
    EXPECT_STREQ(KTAVGetMediaTypeName(0), "Video");
    EXPECT_STREQ(KTAVGetMediaTypeName(1), "Audio");
    EXPECT_STREQ(KTAVGetMediaTypeName(2), "Data");
    EXPECT_STREQ(KTAVGetMediaTypeName(3), "[INVALID]");
    EXPECT_STREQ(KTAVGetMediaTypeName(-1), "[INVALID]");
}

} // namespace
