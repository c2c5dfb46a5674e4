// The VideoToolbox encoder unit against the scripted stand-in: how it sets
// up its session, what it submits, and how it frames the samples it gets.

#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/codecs/KTAVVideoEncoderVideoToolbox.h"
#include "engine/codecs/KTAVVideoEncoderX264.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/videotoolbox/VTSession.h"
#include "tests/engine/codecs/CTestEncoderDataFolder.h"
#include "tests/engine/codecs/CTestVideoToolbox.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestReceiver.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace CTestVideoToolbox;

// Drives a VideoToolbox encoder unit through a scripted compression session and checks the
// settings it applies, the pictures it submits and the Annex B bytes it delivers. A test that
// needs a script installs it first, because the session is made inside Start. Start then
// configures, initialises, connects and runs the unit, and EncodeFrames feeds it NV12 pictures and
// waits on the receiver. The last session's record shows what went in, the receiver's deliveries
// what came out. Output may arrive after EncodeFrame has returned, so tests wait for a count or
// call Deinit before they read deliveries.
constexpr int32_t kVideoEncoderFilterType = 5;

// Reads a numeric property of the last session as a double, converting from whatever number type
// it was set with. A property that is unset or not a number gives -1.0, so a missing value fails a
// comparison instead of passing for 0.
double NumberProperty(CFStringRef key)
{
    CFTypeRef value = VTTestingCopyLastCompressionProperty(key);
    double number = -1.0;
    if (value != nullptr && CFGetTypeID(value) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number);
    // The copy belongs to the caller and must be released, but CFRelease crashes on null, hence
    // the check.
    if (value != nullptr)
        CFRelease(value);
    return number;
}

// String counterpart of NumberProperty. An unset property or one of another type gives an empty
// string, and the text has to fit 128 bytes with its terminator.
std::string StringProperty(CFStringRef key)
{
    CFTypeRef value = VTTestingCopyLastCompressionProperty(key);
    char text[128] = {};
    if (value != nullptr && CFGetTypeID(value) == CFStringGetTypeID())
        CFStringGetCString(static_cast<CFStringRef>(value), text, sizeof text, kCFStringEncodingUTF8);
    if (value != nullptr)
        CFRelease(value);
    return text;
}

// Fixture holding one encoder at a time and the receiver for its output. A test may call Start
// repeatedly; the receiver is then shared, so its deliveries add up over all the encoders of that
// test.
class KTAVVideoEncoderVideoToolboxTest : public KTAVManagerUnitsTest {
protected:
    void TearDown() override
    {
        // The unit is null when a test never called Start, and may already be deinitialised or
        // have failed Init, so Deinit has to tolerate both. It runs before the base class takes
        // down the environment the unit lives in.
        if (encoder)
            encoder->Deinit();
        KTAVManagerUnitsTest::TearDown();
    }

    // A unit with this configuration, initialised (answering Init's result)
    // and, when that succeeded, running with its output collected.
    KTAVResult Start(const KTAVVideoEncoderConfiguration& configuration)
    {
        encoder = std::make_shared<KTAVVideoEncoderVideoToolbox>(
            KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
        // The configuration has to be in place before Init, which creates the session from it.
        encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, configuration.ToJSON());
        const KTAVResult result = encoder->Init();
        // Succeeded also covers OkButIncomplete, so a unit whose session refused a property is
        // still connected and run. After a failed Init the unit is left unconnected for the test
        // to inspect.
        if (result.Succeeded()) {
            EXPECT_TRUE(encoder->ConnectOutputPin(0, output).Succeeded());
            EXPECT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
        }
        return result;
    }

    // Smallest configuration the tests share: 64x36, with compression 1 for H.264 or 2 for HEVC.
    // Fields not set here keep their defaults.
    static KTAVVideoEncoderConfiguration Small(int32_t compression = 1)
    {
        KTAVVideoEncoderConfiguration configuration;
        configuration.mWidth = 64;
        configuration.mHeight = 36;
        configuration.mCompression = compression;
        return configuration;
    }

    // Encodes count frames of the configured size and waits for their output.
    void EncodeFrames(int count, double rate = 60.0, size_t expected = static_cast<size_t>(-1))
    {
        // Pictures take their size from the unit's own configuration, so they match the session
        // without scaling.
        const auto configuration = encoder->GetConfiguration();
        for (int i = 0; i < count; ++i) {
            // Timestamps run back to back in microseconds: 0, 16683, 33366 and so on. The rate
            // argument only goes into the picture's format and does not change this spacing.
            auto frame = MakeNV12Frame(configuration.mWidth, configuration.mHeight, configuration.mWidth, rate,
                                       i * 16683, 16683);
            EXPECT_TRUE(encoder->EncodeFrame(frame).Succeeded());
        }
        // The largest size_t stands for "as many outputs as frames". The receiver counts from its
        // creation, so a second call in the same test needs an explicit total. A failed ASSERT
        // here leaves only this helper, not the calling test.
        ASSERT_TRUE(output->WaitFor(expected == static_cast<size_t>(-1) ? static_cast<size_t>(count) : expected));
    }

    // Members are destroyed in reverse order: the encoder goes first, then the receiver, the
    // scaler registration, the scripted sessions and the data folder. Keep the encoder last so
    // that it never outlives what it was set up with.
    CTestEncoderDataFolder data;
    ScriptedSessions sessions;
    // Takes filter type 2 for the fixture's lifetime, so a scaler created through the registry is
    // a plain test filter.
    KTAVScopedUnitType scaler = KTAVScopedUnitType::Filter(2, [](const KTAVFilterCreationDescriptor&) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestFilter>("scaler", 2));
    });
    std::shared_ptr<KTAVTestReceiver> output = std::make_shared<KTAVTestReceiver>("VideoToolbox output");
    std::shared_ptr<KTAVVideoEncoderVideoToolbox> encoder;
};

TEST_F(KTAVVideoEncoderVideoToolboxTest, OpenConfiguresTheSessionFromTheConfiguration)
{
    auto configuration = Small();
    configuration.mGOPLength = 120;
    configuration.mFramerateFps = 60.0;
    configuration.mBitrateBps = 20000000;
    configuration.mProfile = 1;
    ASSERT_EQ(Start(configuration).GetCode(), KTAVResult::Ok);

    const VTTestingCompressionRecord record = VTTestingGetLastCompressionSession();
    EXPECT_EQ(record.width, 64);
    EXPECT_EQ(record.height, 36);
    EXPECT_EQ(record.codecType, kCMVideoCodecType_H264);
    EXPECT_TRUE(record.hardwareAccelerationEnabled);
    EXPECT_TRUE(record.sourceIOSurface);
    EXPECT_EQ(record.sourcePixelFormat, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
    // Compares the whole list, so both the order of the properties and the absence of extra ones
    // are checked. Adding or moving a property in the encoder means changing this list.
    EXPECT_EQ(record.propertiesSet,
              (std::vector<std::string>{"ProfileLevel", "MaxKeyFrameInterval", "MaxKeyFrameIntervalDuration",
                                        "AllowFrameReordering", "AllowTemporalCompression", "AverageBitRate",
                                        "DataRateLimits", "RealTime"}));
    EXPECT_EQ(StringProperty(kVTCompressionPropertyKey_ProfileLevel), "H264_Main_AutoLevel");
    EXPECT_EQ(NumberProperty(kVTCompressionPropertyKey_MaxKeyFrameInterval), 120.0);
    // The interval in seconds is GOP length over frame rate: 120 / 60 = 2.
    EXPECT_EQ(NumberProperty(kVTCompressionPropertyKey_MaxKeyFrameIntervalDuration), 2.0);
    EXPECT_EQ(NumberProperty(kVTCompressionPropertyKey_AverageBitRate), 20000000.0);
    CFTypeRef limits = VTTestingCopyLastCompressionProperty(kVTCompressionPropertyKey_DataRateLimits);
    ASSERT_NE(limits, nullptr);
    ASSERT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(limits)), 2);
    // The array holds a byte count followed by a period in seconds. Its elements are borrowed, so
    // both are read before the array is released.
    int64_t bytes = 0;
    int64_t seconds = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(limits), 0)),
                     kCFNumberSInt64Type, &bytes);
    CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(limits), 1)),
                     kCFNumberSInt64Type, &seconds);
    CFRelease(limits);
    // The limit is in bytes while the bitrate is in bits: 20000000 / 8 = 2500000 per one second.
    EXPECT_EQ(bytes, 2500000);
    EXPECT_EQ(seconds, 1);
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, ProfileLevelFollowsCompressionAndProfile)
{
    struct Case {
        int32_t compression;
        int32_t profile;
        const char* level;
    };
    // HEVC gives Main10 whatever the profile number. For H.264, 0 is Baseline and 2 is High, and
    // an unknown number such as 7 also ends at High; profile 1, Main, is covered by the test
    // above.
    for (const Case& c : {Case{2, 0, "HEVC_Main10_AutoLevel"}, Case{2, 2, "HEVC_Main10_AutoLevel"},
                          Case{1, 0, "H264_Baseline_AutoLevel"}, Case{1, 2, "H264_High_AutoLevel"},
                          Case{1, 7, "H264_High_AutoLevel"}}) {
        SCOPED_TRACE(c.level);
        auto configuration = Small(c.compression);
        configuration.mProfile = c.profile;
        ASSERT_TRUE(Start(configuration).Succeeded());
        EXPECT_EQ(StringProperty(kVTCompressionPropertyKey_ProfileLevel), c.level);
        EXPECT_EQ(VTTestingGetLastCompressionSession().codecType,
                  c.compression == 2 ? kCMVideoCodecType_HEVC : kCMVideoCodecType_H264);
        // Ends this round's session before the next Start replaces the unit.
        encoder->Deinit();
    }
}

// Through the stand-in's real encoder: asked for Main10, HEVC comes out as
// a 10-bit Main 10 stream.
TEST_F(KTAVVideoEncoderVideoToolboxTest, HEVCIsEncodedInMain10)
{
    // Switches from scripted samples to real encoding, since the probe below needs a decodable
    // stream.
    VTTestingSetBackend(VTTestingBackend::Libavcodec);
    KTAVVideoEncoderConfiguration configuration;
    configuration.mWidth = 160;
    configuration.mHeight = 96;
    configuration.mCompression = 2;
    configuration.mProfile = 0;
    ASSERT_TRUE(Start(configuration).Succeeded());
    constexpr int kFrames = 8;
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(encoder->EncodeFrame(MakeNV12Frame(160, 96, 160, 60.0, i * 16683, 16683)).Succeeded());
    // Deinit completes the session's frames.
    encoder->Deinit();
    ASSERT_TRUE(output->WaitFor(kFrames));
    Bytes stream;
    // Each delivery already carries its start codes, so joining them in delivery order gives a
    // complete elementary stream.
    for (const auto& delivery : output->Deliveries()) {
        const Bytes unit = BytesOf(delivery.buffer);
        stream.insert(stream.end(), unit.begin(), unit.end());
    }
    CTestTemporaryFolder folder("vt-main10");
    const std::string path = folder.Path("out.h265");
    CTestMediaTools::WriteFile(path, stream);
    const nlohmann::json streams = CTestMediaTools::Probe("-show_streams", path)["streams"];
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]["codec_name"], "hevc");
    EXPECT_EQ(streams[0]["profile"], "Main 10");
    // A Main 10 stream may legally hold 8-bit samples, so the profile alone proves too little. The
    // pixel format shows that the 8-bit NV12 input really came out as 10-bit.
    EXPECT_EQ(streams[0]["pix_fmt"], "yuv420p10le");
}

// With a rate of 0 the division of GOP length by rate has no meaning, so the duration is left out
// and seven of the usual eight properties remain. The interval in frames is still set.
TEST_F(KTAVVideoEncoderVideoToolboxTest, NoFrameRateLeavesTheIntervalDurationUnset)
{
    auto configuration = Small();
    configuration.mFramerateFps = 0.0;
    ASSERT_TRUE(Start(configuration).Succeeded());
    const auto properties = VTTestingGetLastCompressionSession().propertiesSet;
    EXPECT_EQ(std::count(properties.begin(), properties.end(), "MaxKeyFrameIntervalDuration"), 0);
    EXPECT_EQ(properties.size(), 7u);
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, ColourAttachmentsFollowTheColourPrimaries)
{
    struct Case {
        int32_t primaries;
        const char* colour;
        const char* transfer;
        const char* matrix;
    };
    // 601 mixes its attachments: SMPTE C primaries and the 601 matrix, but the 709 transfer
    // function. The values 0 and -1 fall back to 709 for all three.
    for (const Case& c : {Case{601, "SMPTE_C", "ITU_R_709_2", "ITU_R_601_4"},
                          Case{2020, "ITU_R_2020", "ITU_R_2020", "ITU_R_2020"},
                          Case{709, "ITU_R_709_2", "ITU_R_709_2", "ITU_R_709_2"},
                          Case{0, "ITU_R_709_2", "ITU_R_709_2", "ITU_R_709_2"},
                          Case{-1, "ITU_R_709_2", "ITU_R_709_2", "ITU_R_709_2"}}) {
        SCOPED_TRACE(c.primaries);
        auto configuration = Small();
        configuration.mColorPrimaries = c.primaries;
        ASSERT_TRUE(Start(configuration).Succeeded());
        const auto record = VTTestingGetLastCompressionSession();
        EXPECT_EQ(record.colorPrimaries, c.colour);
        EXPECT_EQ(record.transferFunction, c.transfer);
        EXPECT_EQ(record.yCbCrMatrix, c.matrix);
        encoder->Deinit();
    }
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, CanvasFourCCChoosesThePoolFormatAndInputsAreThree)
{
    EXPECT_EQ(KTAVVideoEncoderVideoToolbox::SourcePixelFormatForCanvas(KTAVMakeFourCC("NV12")),
              kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
    EXPECT_EQ(KTAVVideoEncoderVideoToolbox::SourcePixelFormatForCanvas(KTAVMakeFourCC("YUY2")),
              kCVPixelFormatType_422YpCbCr8_yuvs);
    // P010 has no pool format of its own and lands on the BGRA default. That is no sign of
    // support: as an input it is refused below.
    EXPECT_EQ(KTAVVideoEncoderVideoToolbox::SourcePixelFormatForCanvas(KTAVMakeFourCC("P010")),
              kCVPixelFormatType_32BGRA);
    // Never initialised, as the format queries need no session.
    KTAVVideoEncoderVideoToolbox unit(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    for (KTAVFourCC fourCC : {KTAVMakeFourCC("NV12"), KTAVMakeFourCC("YUY2"), KTAVMakeFourCC("BGRA")})
        for (int32_t compression : {1, 2})
            EXPECT_TRUE(unit.IsInputFourCCSupported(compression, fourCC)) << fourCC;
    EXPECT_FALSE(unit.IsInputFourCCSupported(1, KTAVMakeFourCC("I420")));
    EXPECT_FALSE(unit.IsInputFourCCSupported(2, KTAVMakeFourCC("P010")));
    EXPECT_TRUE(unit.SupportsHEVC());
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, RefusedPropertyStillGivesAWorkingSession)
{
    VTTestingEncoderScript script;
    // The refused property sits fifth of eight, so there are later ones left to show that setting
    // continues.
    script.refusedProperties = {"AllowTemporalCompression"};
    VTTestingSetEncoderScript(script);
    ASSERT_EQ(Start(Small()).GetCode(), KTAVResult::OkButIncomplete);
    // Every property after the refused one is still tried.
    EXPECT_EQ(VTTestingGetLastCompressionSession().propertiesSet.back(), "RealTime");
    // Frames coming out prove that OkButIncomplete leaves a usable session and not just a softer
    // error code.
    EncodeFrames(2);
}

// When the session cannot be created, Init must fail and leave the unit uninitialised, not half
// open. Start then skips connecting it, and TearDown still calls Deinit on it.
TEST_F(KTAVVideoEncoderVideoToolboxTest, SessionThatCannotBeMadeFailsInit)
{
    VTTestingEncoderScript script;
    script.failCreate = true;
    VTTestingSetEncoderScript(script);
    EXPECT_EQ(Start(Small()).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_FALSE(encoder->IsInitialized());
    EXPECT_EQ(encoder->GetUnitState(), KTAVUnitStateUninitialized);
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, KeyFramesCarryParameterSetsAndDelimitersMarkPictureTypes)
{
    VTTestingEncoderScript script;
    script.parameterSets = WrittenH264ParameterSets();
    ASSERT_EQ(script.parameterSets.size(), 2u);
    // Each sample carries three NAL units of these sizes, and with an interval of 3 the key frames
    // are frames 0 and 3.
    script.nalSizes = {30, 20, 10};
    script.keyFrameInterval = 3;
    VTTestingSetEncoderScript(script);
    ASSERT_TRUE(Start(Small()).Succeeded());
    EncodeFrames(4, 60.0);

    const auto deliveries = output->Deliveries();
    ASSERT_EQ(deliveries.size(), 4u);
    const Bytes key = BytesOf(deliveries[0].buffer);
    const auto units = CTestMediaTools::SplitAnnexB(key);
    // A key frame splits into SPS, PPS, delimiter and three slice units: 2 + 1 + 3 = 6.
    ASSERT_EQ(units.size(), 6u);
    // The low five bits of an H.264 NAL header are its type, 7 being an SPS. Only the type is
    // checked because the SPS timing may be rewritten for the input rate, while the PPS must
    // arrive byte for byte.
    EXPECT_EQ(units[0][0] & 0x1F, 7);
    EXPECT_EQ(units[1], script.parameterSets[1]);
    // Type 9 is the access unit delimiter. The top three bits of its second byte give the picture
    // type: 0x10 holds 0, intra only, and 0x30 further down holds 1, which also admits P slices.
    EXPECT_EQ(units[2], (Bytes{0x09, 0x10}));
    EXPECT_EQ(units[3][0], 0x65);
    EXPECT_EQ(Bytes(key.begin(), key.begin() + 4), (Bytes{0, 0, 0, 1}));
    EXPECT_TRUE(deliveries[0].buffer->IsKeyFrame());

    // A non-key sample of three units: delimiter, then each unit behind a start code.
    const Bytes other = BytesOf(deliveries[1].buffer);
    // Delimiter with start code 4 + 2 = 6, three more start codes 3 * 4 = 12, and 60 bytes of
    // payload, 78 in all. No parameter sets are repeated on a non-key frame.
    EXPECT_EQ(other.size(), 6u + 12u + 30u + 20u + 10u);
    EXPECT_EQ(Bytes(other.begin(), other.begin() + 6), (Bytes{0, 0, 0, 1, 0x09, 0x30}));
    EXPECT_FALSE(deliveries[1].buffer->IsKeyFrame());
    EXPECT_TRUE(deliveries[3].buffer->IsKeyFrame());

    auto compressed = std::dynamic_pointer_cast<KTAVCompressedData>(deliveries[1].buffer);
    ASSERT_TRUE(compressed);
    // The codec type of the output counts from 0, so H.264 is 0 and HEVC is 1, unlike
    // mCompression, where they are 1 and 2.
    EXPECT_EQ(compressed->GetCodecType(), 0);
    auto format = std::dynamic_pointer_cast<KTAVVideoFormat>(compressed->GetMediaFormat());
    ASSERT_TRUE(format);
    EXPECT_EQ(format->mFourCC, KTAVMakeFourCC("H264"));
    EXPECT_EQ(format->mWidth, 64);
    EXPECT_EQ(format->mHeight, 36);
}

// HEVC differs from H.264 in order: the delimiter precedes the parameter sets, because an HEVC
// access unit delimiter has to be the first NAL unit of its access unit.
TEST_F(KTAVVideoEncoderVideoToolboxTest, HEVCKeyFramesStartWithTheirDelimiterThenVpsSpsPps)
{
    ASSERT_TRUE(Start(Small(2)).Succeeded());
    EncodeFrames(2);
    const auto deliveries = output->Deliveries();
    const auto key = CTestMediaTools::SplitAnnexB(BytesOf(deliveries[0].buffer));
    ASSERT_EQ(key.size(), 5u);
    // HEVC headers are two bytes with the type in bits 1 to 6 of the first: 0x46 >> 1 = 35, the
    // delimiter. By the same shift 32, 33 and 34 are VPS, SPS and PPS, and 19 is an IDR slice.
    EXPECT_EQ(key[0], (Bytes{0x46, 0x01, 0x10}));
    EXPECT_EQ((key[1][0] >> 1) & 0x3F, 32);
    EXPECT_EQ((key[2][0] >> 1) & 0x3F, 33);
    EXPECT_EQ((key[3][0] >> 1) & 0x3F, 34);
    EXPECT_EQ((key[4][0] >> 1) & 0x3F, 19);
    const auto other = CTestMediaTools::SplitAnnexB(BytesOf(deliveries[1].buffer));
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[0], (Bytes{0x46, 0x01, 0x30}));
    auto compressed = std::dynamic_pointer_cast<KTAVCompressedData>(deliveries[0].buffer);
    EXPECT_EQ(compressed->GetCodecType(), 1);
    EXPECT_EQ(std::dynamic_pointer_cast<KTAVVideoFormat>(compressed->GetMediaFormat())->mFourCC,
              KTAVMakeFourCC("H265"));
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, SpsTimingFollowsTheInputRate)
{
    const auto sets = WrittenH264ParameterSets();
    ASSERT_EQ(sets.size(), 2u);
    KTAVVideoEncoderVideoToolbox unit(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    struct Case {
        double rate;
        int32_t ticks;
    };
    // H.264 counts two ticks per frame, so ticks = 120000 / (2 * rate). 60 gives 1000 and 25 gives
    // 2400; 59.94 gives 1001, which keeps the exact 60000/1001 rate.
    for (const Case& c : {Case{60.0, 1000}, Case{59.94, 1001}, Case{50.0, 1200}, Case{30.0, 2000},
                          Case{29.97, 2002}, Case{25.0, 2400}, Case{24.0, 2500}}) {
        SCOPED_TRACE(c.rate);
        const Bytes sps = unit.RewriteSPSTiming(sets[0].data(), sets[0].size(), c.rate);
        auto info = std::make_unique<H264StreamInfo>();
        // The rewritten SPS is parsed together with its untouched PPS, so a rewrite that damaged
        // the bit layout would fail here before the timing is compared.
        const Bytes stream = AnnexB({sps, sets[1], ParseTrailer()});
        ASSERT_EQ(H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), *info), 0);
        EXPECT_EQ(info->sps.vui.timing_info_present_flag, 1);
        EXPECT_EQ(info->sps.vui.num_units_in_tick, c.ticks);
        EXPECT_EQ(info->sps.vui.time_scale, 120000);
        EXPECT_EQ(info->sps.vui.fixed_frame_rate_flag, 1);
    }
    // No rate, or an SPS that does not parse: passed on as it came.
    EXPECT_EQ(unit.RewriteSPSTiming(sets[0].data(), sets[0].size(), 0.0), sets[0]);
    EXPECT_EQ(unit.RewriteSPSTiming(sets[0].data(), sets[0].size(), -5.0), sets[0]);
    // The header byte says SPS (0x67 & 0x1F = 7), but a single byte follows, too little to parse.
    const Bytes broken{0x67, 0xFF};
    EXPECT_EQ(unit.RewriteSPSTiming(broken.data(), broken.size(), 60.0), broken);
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, OutputCarriesEachFramesTimestampAndDuration)
{
    ASSERT_TRUE(Start(Small()).Succeeded());
    EncodeFrames(3);
    const auto deliveries = output->Deliveries();
    ASSERT_EQ(deliveries.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(deliveries[i].buffer->GetTimestamp().GetMicroseconds(), static_cast<int64_t>(i) * 16683);
        EXPECT_EQ(deliveries[i].buffer->GetDuration().GetMicroseconds(), 16683);
    }
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, RamFrameIsCopiedRowByRowWhateverItsStride)
{
    ASSERT_TRUE(Start(Small()).Succeeded());
    // With stride 80 each 64-byte row has 16 bytes of padding. Copying the plane in one block
    // would shift every later row, so both strides must give the same planes.
    for (int32_t stride : {64, 80}) {
        SCOPED_TRACE(stride);
        auto frame = MakeNV12Frame(64, 36, stride, 60.0, 0, 16683);
        EXPECT_TRUE(encoder->EncodeFrame(frame).Succeeded());
        // Read without waiting, so the pixels must have been copied by the time EncodeFrame
        // returns.
        EXPECT_EQ(VTTestingGetLastCompressionSession().lastFramePlanes, ExpectedNV12Planes(64, 36));
    }
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, FailedOrEmptySamplesDeliverNothing)
{
    VTTestingEncoderScript script;
    // Frames count from 0 in submission order, and the refused one uses up its index too. Of the
    // five, 1 fails, 2 comes back without a sample and 3 is refused, leaving 0 and 4.
    script.failingFrames = {1};
    script.nullSampleFrames = {2};
    script.refusedFrames = {3};
    VTTestingSetEncoderScript(script);
    ASSERT_TRUE(Start(Small()).Succeeded());
    std::vector<int32_t> results;
    for (int i = 0; i < 5; ++i)
        results.push_back(encoder->EncodeFrame(MakeNV12Frame(64, 36, 64, 60.0, i * 1000, 1000)).GetCode());
    // A refusal is known at submission, so EncodeFrame itself can report it.
    EXPECT_EQ(results[3], KTAVResult::ErrConversionFailed);
    ASSERT_TRUE(output->WaitFor(2));
    // Completes whatever is still pending, so that a wrongly delivered third sample would show in
    // the count below.
    encoder->Deinit();
    const auto deliveries = output->Deliveries();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].buffer->GetTimestamp().GetMicroseconds(), 0);
    // Frame 4 at 1000 microseconds per frame: 4 * 1000 = 4000.
    EXPECT_EQ(deliveries[1].buffer->GetTimestamp().GetMicroseconds(), 4000);
}

// A sample whose data buffer holds no bytes has no data pointer to walk:
// nothing is delivered for it, not even the delimiter.
TEST_F(KTAVVideoEncoderVideoToolboxTest, ASampleWithoutBytesDeliversNothing)
{
    VTTestingEncoderScript script;
    script.nalSizes = {};
    VTTestingSetEncoderScript(script);
    ASSERT_TRUE(Start(Small()).Succeeded());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(encoder->EncodeFrame(MakeNV12Frame(64, 36, 64, 60.0, i * 1000, 1000)).Succeeded());
    // There is no output to wait for, so Deinit is what makes the zero count conclusive: all
    // frames have been completed by then.
    encoder->Deinit();
    EXPECT_EQ(output->Count(), 0u);
}

TEST_F(KTAVVideoEncoderVideoToolboxTest, DeinitDeliversEveryFrameAndEndsTheSession)
{
    ASSERT_TRUE(Start(Small()).Succeeded());
    EXPECT_EQ(VTTestingSessionsAlive(), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(encoder->EncodeFrame(MakeNV12Frame(64, 36, 64, 60.0, i * 1000, 1000)).Succeeded());
    encoder->Deinit();
    // Read with no wait, so Deinit must have handed over all pending output before it returned.
    EXPECT_EQ(output->Count(), 6u);
    EXPECT_EQ(VTTestingSessionsAlive(), 0);
    // Every Init makes a session of its own, and ends it at Deinit.
    ASSERT_TRUE(encoder->Init().Succeeded());
    EXPECT_EQ(VTTestingSessionsMade(), 2);
    encoder->Deinit();
    EXPECT_EQ(VTTestingSessionsAlive(), 0);
    EXPECT_EQ(encoder->EncodeFrame(MakeNV12Frame(64, 36, 64, 60.0, 0, 1000)).GetCode(), KTAVResult::ErrNotInitialized);
}

// A GPU picture holding a pixel buffer of the pool's size and format goes
// in as it is, even when its GPU work never reports completion; one of
// another size gives no pixel buffer.
TEST_F(KTAVVideoEncoderVideoToolboxTest, GpuPixelBufferIsSubmittedOnlyWhenItMatchesThePool)
{
    // Local to the test, so it is gone before TearDown runs. That is why the test calls Deinit
    // itself further down, while the GPU environment still exists.
    KTAVSoftwareGPUEnvironment environment;
    ASSERT_TRUE(Start(Small()).Succeeded());
    const auto gpuPicture = [](size_t width, size_t height, CVPixelBufferRef* held) {
        // The format says 64x36 for both pictures; only the attached pixel buffer differs in size.
        // The encoder therefore has to measure the pixel buffer and cannot rely on the format.
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(64, 36), KTAVMakeFourCC("NV12"), 0, 60.0);
        auto picture = KTAVVideoBuffer::GetVideoBuffer_GPU("gpu picture", format, 0,
                                                           KTAVBufferGPUConfig::GPUBufferTypeDefault, nullptr, 0);
        CVPixelBufferRef pixels = nullptr;
        CVPixelBufferCreate(kCFAllocatorDefault, width, height, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange,
                            nullptr, &pixels);
        if (picture && pixels != nullptr) {
            std::shared_ptr<KTAVBufferGPU> gpu;
            KTAVResult result = KTAVResult::Ok;
            KTAVMediaBufferWriteLock lock(picture, &gpu, &result);
            if (result.Succeeded() && gpu && gpu->mGPUBuffer != nullptr)
                Metal_GPUBuffer::AttachPixelBuffer(gpu->mGPUBuffer, pixels);
        }
        *held = pixels;
        if (picture)
            picture->SetDuration(KTAVDuration(16683));
        return picture;
    };
    CVPixelBufferRef matching = nullptr;
    auto picture = gpuPicture(64, 36, &matching);
    ASSERT_TRUE(picture);
    EXPECT_EQ(encoder->EncodeFrame(picture).GetCode(), KTAVResult::Ok);
    const auto record = VTTestingGetLastCompressionSession();
    EXPECT_EQ(record.framesSubmitted, 1);
    // The same pointer means the buffer was submitted directly and not copied into one from the
    // pool.
    EXPECT_EQ(record.lastFramePixelBuffer, static_cast<const void*>(matching));
    ASSERT_TRUE(output->WaitFor(1));

    CVPixelBufferRef other = nullptr;
    auto wrongSize = gpuPicture(32, 36, &other);
    ASSERT_TRUE(wrongSize);
    // OkButIncomplete counts as success, so the exact code is compared, and the unchanged
    // submission count shows that the frame was skipped.
    EXPECT_EQ(encoder->EncodeFrame(wrongSize).GetCode(), KTAVResult::OkButIncomplete);
    EXPECT_EQ(VTTestingGetLastCompressionSession().framesSubmitted, 1);
    encoder->Deinit();
    CVPixelBufferRelease(matching);
    CVPixelBufferRelease(other);
}

// The configuration test grants every field before the check; the check
// alone (the base's) works on the mask it is given.
TEST_F(KTAVVideoEncoderVideoToolboxTest, OnlyTheConfigurationTestGrantsEveryFieldFirst)
{
    // Hides the fixture's encoder, which stays null, so TearDown has nothing to deinitialise.
    KTAVVideoEncoderVideoToolbox encoder(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    KTAVVideoEncoderConfiguration requested;
    requested.mWidth = 3840;
    requested.mHeight = 2160;
    KTAVVideoEncoderConfiguration out;
    int64_t mask = 0;
    EXPECT_EQ(encoder.CheckConfiguration(requested, out, mask).GetCode(), KTAVResult::OkButIncomplete);
    // Both calls return the same code, so the mask tells them apart. The check leaves 0 at 0, as
    // it grants nothing by itself; the test then starts from that same 0 and still ends at 2047,
    // all eleven low bits set.
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(encoder.TestConfiguration(requested, out, mask).GetCode(), KTAVResult::OkButIncomplete);
    EXPECT_EQ(mask, 2047);
    EXPECT_EQ(out.mHeight, 2160);
}

// The list's only candidate, so the first entry a settings reset takes,
// even with the software encoder registered.
TEST_F(KTAVVideoEncoderVideoToolboxTest, EncoderListHoldsVideoToolboxAloneAt2160p60)
{
    // Both encoders stay registered until the end of the test, so a list of one shows that the
    // platform selection leaves x264 out and not that it was unavailable.
    KTAVScopedUnitType x264 = KTAVScopedUnitType::VideoEncoder(
        1,
        [](const KTAVFilterCreationDescriptor& descriptor, uint8_t flag) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVVideoEncoderX264>(descriptor, flag));
        },
        KTAVUnitTypeRegistry::Tier::Platform);
    KTAVScopedUnitType videoToolbox = KTAVScopedUnitType::VideoEncoder(
        6,
        [](const KTAVFilterCreationDescriptor& descriptor, uint8_t flag) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVVideoEncoderVideoToolbox>(descriptor, flag));
        },
        KTAVUnitTypeRegistry::Tier::Platform);
    const auto encoders = GetAvailableVideoEncodersPlatformSpecific();
    ASSERT_EQ(encoders.size(), 1u);
    const KTAVVideoEncoderDescriptor& entry = encoders.front();
    // The type under which the VideoToolbox unit was registered above, whereas mFilterType is the
    // general video encoder filter type.
    EXPECT_EQ(entry.mEncoderType, 6);
    EXPECT_EQ(entry.mEncoderName, "VideoToolbox");
    EXPECT_EQ(entry.mFilterType, 5);
    EXPECT_FALSE(entry.mAutomatic);
    // The entry's mask starts at 0; the encoder's configuration test starts
    // it at 2047 and the check clears nothing at 2160p60.
    EXPECT_EQ(entry.mCheckFlags, 2047);
    EXPECT_EQ(entry.mConfiguration.mWidth, 3840);
    EXPECT_EQ(entry.mConfiguration.mHeight, 2160);
    EXPECT_EQ(entry.mConfiguration.mFramerateFps, 60.0);
}

} // namespace
