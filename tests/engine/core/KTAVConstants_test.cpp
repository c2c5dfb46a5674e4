#include "engine/core/KTAVConstants.h"
#include "engine/core/KTAVObject.h"

#include <gtest/gtest.h>

namespace {

TEST(KTAVConstantsTest, SelectedTextsAreExact)
{
    const std::pair<const std::string&, const char*> cases[] = {
        {kKTAVRecordingFilePrefix, "Recording_"},
        {kKTAVTidebankSubtrackFilePart, "_Tidebank_Subtrack_"},
        {kKTAVMatchAllFilePattern, "*.*"},
        {kKTAVExtensionFCPXML, ".fcpxml"},
        {kKTAVVideoDecoderTypeDescription, "KTAVVideoDecoderType { Unknown, MainConcept, Intel, NVIDIA, AMD, LAV }"},
        {kKTAVPropCommonObserver, "Common Observer"},
        {kKTAVCmdDumpPinStatistics, "(Cmd) Dump Pin Statistics"},
        {kKTAVPropDeviceUSBConnectionValid, "Device USB connection valid"},
        {kKTAVPropDeviceAudioVolumeLineIn, "Device Audio Volume Line-In (32 - 176, 128 = 0dB)"},
        {kKTAVPropCorvaneDumpBuffersCMD, "Corvane DumpBuffers CMD"},
        {kKTAVPropMaxAllowedTimestampGapMs, "Max. allowed timestamp gap (ms)"},
        {kKTAVPropDecoderAllowCUDATransfer, "Decoder: Allow CUDA Transfer"},
        {kKTAVRecordingTypeMPEGTS, "MPEGTS"},
        {kKTAVPropPinOutput2ConnectedTo, "Pin Output 2 Connected to"},
        {kKTAVMakerLongName, "Velmora Systems"},
        {kKTAVSettingsFileName, "Settings.json"},
        {kKTAVMetadataNoMetaData, "NoMetaData"},
        {kKTAVDeviceModelOspreySPlus, "Osprey S+"},
    };
    for (const auto& [constant, text] : cases)
        EXPECT_EQ(constant, text);
}

TEST(KTAVConstantsTest, DerivedAndRepeatedTexts)
{
    EXPECT_EQ(kKTAVPropVideoDecoderH264, kKTAVPropVideoDecoder + " (H.264)");
    EXPECT_EQ(kKTAVPropVideoDecoderHEVC, "Video Decoder (HEVC)");
    EXPECT_EQ(kKTAVLogFileName, "Trace.log");
    EXPECT_EQ(kKTAVLogFileExtension, kKTAVExtensionLog);
    EXPECT_EQ(kKTAVPropDeviceName, kKTAVPropDeviceDescriptionName);
    EXPECT_TRUE(kKTAVEmptyText.empty());
    EXPECT_NE(kKTAVPropDeviceUSBConnectionValid, "Device USB Connection Valid");
}

TEST(KTAVConstantsTest, ValueConstants)
{
    EXPECT_EQ(kKTAVDurationOneMinute.GetMicroseconds(), 60000000);
    EXPECT_EQ(kKTAVDurationTwoMinutes.GetMicroseconds(), 120000000);
    EXPECT_EQ(kKTAVDefaultMaximumPreviewResolution.ToString(), "3840x2160");
}

TEST(KTAVConstantsTest, EveryEngineObjectDeclaresItsIdentity)
{
    const KVCMap* map = KTAVObject::GetPropertyList();
    ASSERT_EQ(map->count(kKTAVPropObjectID), 1u);
    ASSERT_EQ(map->count(kKTAVPropFriendlyName), 1u);
    EXPECT_EQ(map->at(kKTAVPropObjectID)->GetType(), KVCPropertyTypeString);
    EXPECT_EQ(map->at(kKTAVPropObjectID)->GetAccess(), KVCPropertyAccessReadOnly);
    EXPECT_EQ(map->at(kKTAVPropFriendlyName)->GetAccess(), KVCPropertyAccessReadWrite);
}

} // namespace
