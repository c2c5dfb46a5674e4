// The VideoToolbox decoder unit: its NAL walk and samples, its session's
// making and ending against the scripted stand-in, its pictures' formats and
// time stamps, and with the libavcodec backend its pictures against ffmpeg.

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/codecs/KTAVVideoDecoderVideoToolbox.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "tests/engine/codecs/CTestDecoderPipeline.h"
#include "tests/engine/codecs/CTestEncoderDataFolder.h"
#include "tests/engine/codecs/CTestVideoToolbox.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/decoderkernels/CFrameMd5File.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace CTestVideoToolbox;

const KTAVFourCC kH264 = KTAVMakeFourCC("H264");
const KTAVFourCC kH265 = KTAVMakeFourCC("H265");

// A NAL unit without its start code. The bytes are copied, as the walk hands out pointers into the
// caller's buffer.
struct Unit {
    Bytes bytes;
    int type;
};

// Gathers what the walk reports into a list, in stream order. The callback leaves its last
// argument untouched, and the walk then goes through to the end.
std::vector<Unit> Walk(KTAVFourCC codec, const Bytes& data)
{
    std::vector<Unit> units;
    KTAVVideoDecoderVideoToolbox::EnumerateNalUnits(codec, data.data(), data.size(),
                                                    [&](const uint8_t* unit, size_t size, int type, bool*) {
                                                        units.push_back(Unit{Bytes(unit, unit + size), type});
                                                    });
    return units;
}

TEST(KTAVVideoDecoderVideoToolboxWalkTest, EveryNalUnitIsOneLengthPrefixedUnit)
{
    const Bytes sps{0x67, 0x42, 0x00, 0x1E};
    const Bytes pps{0x68, 0xCE, 0x38};
    const Bytes idr{0x65, 0x88, 0x84};
    // The zero byte inside this unit must not be taken for the beginning of a start code.
    const Bytes slice{0x65, 0x00, 0x10};
    const Bytes stream = AnnexB({sps, pps, idr, slice});
    const auto units = Walk(kH264, stream);
    ASSERT_EQ(units.size(), 4u);
    // The H.264 type is the low five bits of the first byte: 0x67 & 0x1F = 7.
    EXPECT_EQ(units[0].type, 7);
    EXPECT_EQ(units[2].bytes, idr);
    EXPECT_EQ(units[3].bytes, slice);

    // A four-byte length takes the place of each four-byte start code, so the sample is exactly as
    // long as the stream: 4 x 4 + 4 + 3 + 3 + 3 = 29 bytes.
    Bytes sample(stream.size());
    size_t written = 0;
    EXPECT_TRUE(KTAVVideoDecoderVideoToolbox::BuildSample(kH264, stream.data(), stream.size(), sample.data(),
                                                          sample.size(), &written));
    EXPECT_EQ(written, stream.size());
    // The length is big-endian and does not count itself.
    EXPECT_EQ(Bytes(sample.begin(), sample.begin() + 8), (Bytes{0, 0, 0, 4, 0x67, 0x42, 0x00, 0x1E}));

    // HEVC: VPS, SPS, PPS and two slices, the last running to the end.
    const Bytes hevc = AnnexB({{0x40, 0x01, 0x0C}, {0x42, 0x01, 0x01}, {0x44, 0x01, 0xC1}, {0x02, 0x01, 0xAA},
                               {0x02, 0x01, 0xBB, 0xCC}});
    const auto hevcUnits = Walk(kH265, hevc);
    ASSERT_EQ(hevcUnits.size(), 5u);
    // In HEVC the type sits in bits 1 to 6 of the first byte: 0x40 >> 1 = 32.
    EXPECT_EQ(hevcUnits[0].type, 32);
    EXPECT_EQ(hevcUnits[4].bytes, (Bytes{0x02, 0x01, 0xBB, 0xCC}));
    EXPECT_FALSE(KTAVVideoDecoderVideoToolbox::BuildSample(kH265, hevc.data(), hevc.size(), sample.data(),
                                                           sample.size(), &written));
}

// BuildSample's return value tells whether the sample is a sync sample, not whether it could be
// built; the size written tells that.
TEST(KTAVVideoDecoderVideoToolboxWalkTest, SyncSamplesAreIdrAndIrapPictures)
{
    struct Case {
        KTAVFourCC codec;
        Bytes unit;
        bool sync;
    };
    // For H.264 only type 5 counts: 0x65 gives 5 and 0x41 gives 1. For HEVC it is the range 16 to
    // 23: 0x20, 0x26 and 0x2E give 16, 19 and 23, while 0x02 and 0x30 give 1 and 24, just outside.
    for (const Case& c : {Case{kH264, {0x65, 0x88}, true}, Case{kH264, {0x41, 0x9A}, false},
                          Case{kH265, {0x26, 0x01}, true}, Case{kH265, {0x20, 0x01}, true},
                          Case{kH265, {0x2E, 0x01}, true}, Case{kH265, {0x02, 0x01}, false},
                          Case{kH265, {0x30, 0x01}, false}}) {
        const Bytes stream = AnnexB({c.unit});
        Bytes sample(stream.size());
        size_t written = 0;
        EXPECT_EQ(KTAVVideoDecoderVideoToolbox::BuildSample(c.codec, stream.data(), stream.size(), sample.data(),
                                                            sample.size(), &written),
                  c.sync)
            << static_cast<int>(c.unit[0]);
    }
}

TEST(KTAVVideoDecoderVideoToolboxWalkTest, BuffersWithoutAFourByteStartGiveNoUnit)
{
    // The buffer has to begin with the four-byte code. The first case has one further in, the
    // second a three-byte code, and the others are too short to hold any.
    for (const Bytes& data : {Bytes{0x67, 0, 0, 0, 1, 0x68}, Bytes{0, 0, 1, 0x67, 0x42}, Bytes{0, 0, 0},
                              Bytes{}}) {
        EXPECT_TRUE(Walk(kH264, data).empty());
        // One byte more than the data, so that even the empty case passes a real destination.
        Bytes sample(data.size() + 1);
        // Starts at 7 so that the 0 expected below must have been written by the call.
        size_t written = 7;
        KTAVVideoDecoderVideoToolbox::BuildSample(kH264, data.data(), data.size(), sample.data(), sample.size(),
                                                  &written);
        EXPECT_EQ(written, 0u);
    }
    // A start code at the very end yields no empty unit.
    EXPECT_EQ(Walk(kH264, Bytes{0, 0, 0, 1, 0x67, 0, 0, 0, 1}).size(), 1u);
}

// Each test begins with a started pipeline over scripted sessions. Tests feed access units
// straight to the decoder, then look at the receiver for pictures and at the session record for
// what the decoder asked of VideoToolbox.
class KTAVVideoDecoderVideoToolboxTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        KTAVManagerUnitsTest::SetUp();
        ASSERT_EQ(unit.Start().GetCode(), KTAVResult::Ok);
        sets = WrittenH264ParameterSets();
        // AccessUnit indexes both sets without a check, so the tests rely on this assertion.
        ASSERT_EQ(sets.size(), 2u);
    }

    // An access unit: parameter sets (on key frames), then a slice.
    std::shared_ptr<KTAVCompressedData> AccessUnit(bool keyFrame, int64_t timestamp, int32_t width = 64,
                                                   int32_t height = 36, double rate = 59.94)
    {
        // Key frames carry both parameter sets and a type 5 slice (0x65), others just a type 1
        // slice (0x41). The duration stays at 16683 microseconds, one picture at 59.94, whatever
        // rate is passed.
        std::vector<Bytes> units;
        if (keyFrame)
            units = {sets[0], sets[1]};
        units.push_back(keyFrame ? Bytes{0x65, 0x88, 0x80, 0x40, 0x10, 0x20, 0x30, 0x40}
                                 : Bytes{0x41, 0x9A, 0x02, 0x40, 0x10, 0x20, 0x30, 0x40});
        return MakeCompressed(AnnexB(units), kH264, width, height, rate, timestamp, 16683, keyFrame, 0);
    }

    // Calls the decoder past its input pin, so the result is the decoder's own answer to this
    // buffer.
    KTAVResult Feed(const KTAVMediaBufferPtr& buffer) { return unit.decoder->InputMediaBufferReceived(nullptr, 0, buffer); }

    CTestEncoderDataFolder data;
    // Declared ahead of the pipeline and so destroyed after it: the decoder can still end its
    // session while the scripted ones exist.
    ScriptedSessions sessions;
    CTestDecoderPipeline unit;
    std::vector<Bytes> sets;
};

TEST_F(KTAVVideoDecoderVideoToolboxTest, InitNamesTheUnitAndTakesThePipelinesGPU)
{
    EXPECT_EQ(unit.decoder->GetFriendlyName(), "KTAVVideoDecoder (VideoToolbox)");
    EXPECT_EQ(unit.decoder->GetIntProperty(kKTAVPropGPUID), 0);
    // Init must work again after Deinit and set the same name.
    unit.decoder->Deinit();
    ASSERT_TRUE(unit.decoder->Init().Succeeded());
    EXPECT_EQ(unit.decoder->GetFriendlyName(), "KTAVVideoDecoder (VideoToolbox)");
}

TEST_F(KTAVVideoDecoderVideoToolboxTest, FirstBufferWithoutParameterSetsIsRefusedUntilOneHasThem)
{
    // Without parameter sets no session can be described, so the buffer is refused and nothing is
    // made. The refusal must not stick: the key frame after it is accepted.
    EXPECT_EQ(Feed(AccessUnit(false, 0)).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_FALSE(VTTestingGetLastDecompressionSession().made);
    EXPECT_EQ(Feed(AccessUnit(true, 16683)).GetCode(), KTAVResult::Ok);
    const auto record = VTTestingGetLastDecompressionSession();
    ASSERT_TRUE(record.made);
    EXPECT_EQ(record.codecType, kCMVideoCodecType_H264);
    // The sets reach the session bare, with neither start codes nor lengths.
    EXPECT_EQ(record.parameterSets, sets);
    EXPECT_TRUE(record.hardwareAccelerationEnabled);
    EXPECT_TRUE(record.metalCompatible);
    EXPECT_EQ(record.destinationPixelFormat, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
    ASSERT_EQ(record.samples.size(), 1u);
    // Three length-prefixed units, flagged as a sync sample shown at once.
    const auto& sample = record.samples[0];
    // Each of the three units has its own four-byte length in front, and the slice is 8 bytes
    // long. The parameter sets stay in the sample although the session has them too.
    EXPECT_EQ(sample.bytes.size(), 4 + sets[0].size() + 4 + sets[1].size() + 4 + 8);
    EXPECT_FALSE(sample.notSync);
    EXPECT_FALSE(sample.dependsOnOthers);
    EXPECT_TRUE(sample.displayImmediately);
    EXPECT_TRUE(sample.isDependedOnByOthers);
    EXPECT_EQ(sample.decodeFlags, 9u);
    // The decode time is the input buffer's time stamp, in microseconds.
    EXPECT_EQ(sample.decodeTimeUs, 16683);
    // Has no parameter sets, like the buffer refused at first, but now a session exists to take
    // it.
    Feed(AccessUnit(false, 33366));
    // Index 1 is the second sample the session got; the refused buffer left none.
    EXPECT_TRUE(VTTestingGetLastDecompressionSession().samples[1].notSync);
}

TEST_F(KTAVVideoDecoderVideoToolboxTest, PicturesAreNV12GpuBuffersWithContinuousTimes)
{
    VTTestingDecoderScript script;
    script.colorPrimaries = "SMPTE_C";
    // Early enough even though the unit is already running, because the session is made at the
    // first key frame and not at the start.
    VTTestingSetDecoderScript(script);
    ASSERT_TRUE(Feed(AccessUnit(true, 0)).Succeeded());
    ASSERT_TRUE(Feed(AccessUnit(false, 16683)).Succeeded());
    ASSERT_TRUE(Feed(AccessUnit(false, 33366)).Succeeded());
    // A jump in the input times does not move the output's.
    ASSERT_TRUE(Feed(AccessUnit(false, 900000)).Succeeded());
    // Deliveries are read only once all four pictures have arrived.
    ASSERT_TRUE(unit.output->WaitFor(4));
    const auto deliveries = unit.output->Deliveries();
    std::vector<int64_t> times;
    for (const auto& delivery : deliveries)
        times.push_back(delivery.buffer->GetTimestamp().GetMicroseconds());
    // Each time is the one before plus a duration of 16683, so the fourth is 3 x 16683 = 50049 and
    // not the 900000 it was fed with.
    EXPECT_EQ(times, (std::vector<int64_t>{0, 16683, 33366, 50049}));
    auto picture = std::dynamic_pointer_cast<KTAVVideoBuffer>(deliveries[0].buffer);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->IsGPUBuffer());
    EXPECT_TRUE(picture->IsKeyFrame());
    EXPECT_FALSE(deliveries[1].buffer->IsKeyFrame());
    EXPECT_EQ(picture->GetDuration().GetMicroseconds(), 16683);
    const auto format = picture->GetVideoFormat();
    EXPECT_EQ(format->mFourCC, KTAVMakeFourCC("NV12"));
    // The size is that of the input buffer's format, while the FourCC changes from H264 to NV12.
    EXPECT_EQ(format->mWidth, 64);
    // The scripted SMPTE_C primaries are what turns into 601.
    EXPECT_EQ(format->mColorValue, 601);
    EXPECT_NEAR(format->mFrameRate.GetRate(), 59.94, 1e-9);
    CVPixelBufferRef pixels = CTestDecoderPipeline::PixelBufferOf(picture);
    ASSERT_NE(pixels, nullptr);
    // The buffer's pixel format has to agree with the announced NV12: two planes, 8 bits, video
    // range.
    EXPECT_EQ(CVPixelBufferGetPixelFormatType(pixels), kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange);
}

TEST_F(KTAVVideoDecoderVideoToolboxTest, ColourPrimariesGiveTheColourValue)
{
    struct Case {
        const char* primaries;
        int32_t value;
    };
    int64_t time = 0;
    // Primaries that have no colour value of their own, such as EBU_3213, give 0 and not a guessed
    // default.
    for (const Case& c : {Case{"ITU_R_709_2", 709}, Case{"ITU_R_2020", 2020}, Case{"EBU_3213", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.primaries);
        // Ending the unit ends its session, so the next key frame makes one under the new script.
        unit.decoder->Deinit();
        VTTestingDecoderScript script;
        script.colorPrimaries = c.primaries;
        VTTestingSetDecoderScript(script);
        // Cleared after Deinit, so that no picture of the previous case is taken for this one's.
        unit.output->Clear();
        ASSERT_TRUE(unit.Start().Succeeded());
        // The time keeps rising from case to case, since it is advanced within the call.
        ASSERT_TRUE(Feed(AccessUnit(true, time += 16683)).Succeeded());
        ASSERT_TRUE(unit.output->WaitFor(1));
        auto picture = std::dynamic_pointer_cast<KTAVVideoBuffer>(unit.output->Deliveries()[0].buffer);
        EXPECT_EQ(picture->GetVideoFormat()->mColorValue, c.value);
    }
}

// The delivered width comes from each input buffer's format, not from the session. The second
// buffer has no parameter sets, so nothing calls for a new session.
TEST_F(KTAVVideoDecoderVideoToolboxTest, SizeChangeFollowsTheInputWhileTheSessionStays)
{
    ASSERT_TRUE(Feed(AccessUnit(true, 0, 1920, 1080)).Succeeded());
    ASSERT_TRUE(Feed(AccessUnit(false, 16683, 1280, 720)).Succeeded());
    ASSERT_TRUE(unit.output->WaitFor(2));
    const auto deliveries = unit.output->Deliveries();
    EXPECT_EQ(std::dynamic_pointer_cast<KTAVVideoBuffer>(deliveries[0].buffer)->GetVideoFormat()->mWidth, 1920);
    EXPECT_EQ(std::dynamic_pointer_cast<KTAVVideoBuffer>(deliveries[1].buffer)->GetVideoFormat()->mWidth, 1280);
    EXPECT_EQ(VTTestingSessionsMade(), 1);
}

TEST_F(KTAVVideoDecoderVideoToolboxTest, NewParameterSetsMakeANewSessionAndDeinitEndsIt)
{
    ASSERT_TRUE(Feed(AccessUnit(true, 0)).Succeeded());
    // A key frame that repeats the same sets keeps the session; just a difference in their bytes
    // replaces it.
    ASSERT_TRUE(Feed(AccessUnit(true, 16683)).Succeeded());
    EXPECT_EQ(VTTestingSessionsMade(), 1);
    // Another PPS: the session is made anew from the new sets.
    std::vector<Bytes> changed = sets;
    // The written sets are parsed back so that one field can be changed and the PPS written again
    // as a valid unit.
    auto info = std::make_unique<H264StreamInfo>();
    const Bytes parsed = AnnexB({sets[0], sets[1], ParseTrailer()});
    ASSERT_EQ(H264ParseAnnexB(parsed.data(), static_cast<int32_t>(parsed.size()), *info), 0);
    // Alters the PPS alone. The SPS stays byte for byte the same, so comparing that one would miss
    // the change.
    info->pps[0].pic_init_qp_minus26 += 3;
    uint8_t rbsp[256] = {};
    CBitBuffer bits(rbsp, 0, sizeof rbsp);
    const int32_t n = H264WritePPS(bits, *info, 0);
    // Room for the header byte, the payload and the emulation prevention bytes, at most one for
    // every two bytes of payload: n = 4 gives 1 + 4 + 2 + 1 = 8. The fill value leaves 0x68, the
    // PPS header, in the first byte.
    changed[1].assign(1 + n + n / 2 + 1, 0x68);
    // Escapes the payload in behind the header, then cuts the vector to the length really used.
    // Left-over fill bytes would become part of the unit.
    changed[1].resize(1 + static_cast<size_t>(InsertEmulationPreventionBytes(rbsp, changed[1].data() + 1, n)));
    ASSERT_TRUE(Feed(MakeCompressed(AnnexB({changed[0], changed[1], {0x65, 0x88, 0x80, 0x40, 0x10, 0x20, 0x30, 0x40}}), kH264, 64, 36, 59.94,
                                    33366, 16683, true, 0))
                    .Succeeded());
    EXPECT_EQ(VTTestingSessionsMade(), 2);
    // Two made and one alive: the old session was ended when the new one replaced it.
    EXPECT_EQ(VTTestingSessionsAlive(), 1);
    EXPECT_EQ(VTTestingGetLastDecompressionSession().parameterSets[1], changed[1]);
    unit.decoder->Deinit();
    EXPECT_EQ(VTTestingSessionsAlive(), 0);
}

TEST_F(KTAVVideoDecoderVideoToolboxTest, RefusalsOfTheInput)
{
    // Not a video format.
    auto noFormat = AccessUnit(true, 0);
    // The payload stays valid H.264, so the refusal rests on the audio format alone.
    ASSERT_TRUE(noFormat->SetMediaFormat(std::make_shared<KTAVAudioFormat>(48000, 2, KTAVAudioSampleTypeFloat, 3)).Succeeded());
    EXPECT_EQ(Feed(noFormat).GetCode(), KTAVResult::ErrConversionFailed);
    // Another FourCC is let through undecoded.
    auto other = MakeCompressed(AnnexB({sets[0]}), KTAVMakeFourCC("MPG2"), 64, 36, 30.0, 0, 1000, true, -1);
    EXPECT_EQ(Feed(other).GetCode(), KTAVResult::OkNoDataChanged);
    // HEVC whose codec type is not HEVC makes no session.
    auto hevc = MakeCompressed(AnnexB({{0x40, 0x01, 0x0C}, {0x42, 0x01, 0x01}, {0x44, 0x01, 0xC1}, {0x26, 0x01, 0xAF}}),
                               kH265, 64, 36, 50.0, 0, 20000, true, 0);
    // The FourCC says H.265, but the buffer's codec type is still 0, and the two have to agree.
    EXPECT_EQ(Feed(hevc).GetCode(), KTAVResult::ErrInvalidFormat);
    // Changes the codec type of the same buffer and passes no configuration bytes; the sets are
    // still taken from the stream.
    hevc->SetCodecConfig(1, nullptr, 0);
    EXPECT_EQ(Feed(hevc).GetCode(), KTAVResult::Ok);
    const auto record = VTTestingGetLastDecompressionSession();
    EXPECT_EQ(record.codecType, kCMVideoCodecType_HEVC);
    // HEVC needs three sets, VPS, SPS and PPS, where H.264 has two.
    EXPECT_EQ(record.parameterSets.size(), 3u);
    // Hardware decoding is requested for H.264, as tested above, but not for HEVC.
    EXPECT_FALSE(record.hardwareAccelerationEnabled);
    EXPECT_FALSE(record.samples[0].notSync);
    // A session that cannot be made: the next buffer tries again.
    unit.decoder->Deinit();
    VTTestingDecoderScript script;
    script.failCreate = true;
    VTTestingSetDecoderScript(script);
    ASSERT_TRUE(unit.Start().Succeeded());
    // A session that cannot be made is reported with the same code as missing parameter sets, so
    // the code alone does not tell the two apart.
    EXPECT_EQ(Feed(AccessUnit(true, 0)).GetCode(), KTAVResult::ErrInvalidFormat);
}

TEST_F(KTAVVideoDecoderVideoToolboxTest, FailedPicturesAreNotDelivered)
{
    VTTestingDecoderScript script;
    // Counted from 0, so of the three samples the middle one fails.
    script.failingSamples = {1};
    VTTestingSetDecoderScript(script);
    // The feed reports Ok for the failing sample too: a lost picture does not stop the input.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Feed(AccessUnit(i == 0, i * 16683)).GetCode(), KTAVResult::Ok);
    unit.decoder->Flush(true);
    ASSERT_TRUE(unit.output->WaitFor(2));
    // The wait is content with two pictures and would not notice a third, so the exact count is
    // checked as well.
    EXPECT_EQ(unit.output->Count(), 2u);
}

// The libavcodec backend against ffmpeg: every picture of each 8-bit 4:2:0
// fixture equals ffmpeg's NV12 decode, and the times run on.
class KTAVVideoDecoderVideoToolboxFixtureTest : public KTAVManagerUnitsTest,
                                                public testing::WithParamInterface<const char*> {
protected:
    CTestEncoderDataFolder data;
};

TEST_P(KTAVVideoDecoderVideoToolboxFixtureTest, PicturesEqualFfmpegsNV12Decode)
{
    VTTestingReset();
    CTestDecoderPipeline unit;
    ASSERT_TRUE(unit.Start().Succeeded());
    const std::string name = GetParam();
    const bool hevc = name.find("hevc") == 0;
    const std::string path = CTestMediaTools::FixturePath(name);
    int status = 0;
    const std::string listing =
        CTestMediaTools::Run("ffmpeg -v error -i " + path + " -pix_fmt nv12 -f framemd5 - 2>/dev/null", status);
    ASSERT_EQ(status, 0);
    const auto expected = CFrameMd5File::Parse(listing);
    ASSERT_TRUE(expected.has_value());

    // Access units as the engine carries them: four-byte start codes.
    const Bytes stream = CTestMediaTools::ReadFile(path);
    std::vector<Bytes> accessUnits;
    // HEVC units come ready split from the helper; H.264 is cut by the rules in the other branch.
    // Both are then rewritten with four-byte start codes, the only ones the decoder's walk accepts
    // at the start of a buffer.
    if (hevc) {
        for (const auto& au : CTestMediaTools::SplitHevcAccessUnits(stream))
            accessUnits.push_back(AnnexB(CTestMediaTools::SplitAnnexB(au.bytes)));
    } else {
        std::vector<Bytes> current;
        for (const Bytes& nal : CTestMediaTools::SplitAnnexB(stream)) {
            const int type = nal[0] & 0x1F;
            // A slice opens with its first macroblock number as an Exp-Golomb code, in which 0 is
            // a single 1 bit. The top bit after the header byte therefore marks the first slice of
            // a picture.
            const bool firstSlice = (type == 1 || type == 5) && (nal[1] & 0x80) != 0;
            // A delimiter (9) or an SPS (7) opens a new access unit, and so does a first slice
            // that follows another slice. With SPS, PPS, IDR, P the IDR stays with its sets,
            // because the PPS before it is no slice, and P starts the second unit.
            const bool starts = type == 9 || type == 7 || (firstSlice && !current.empty() &&
                                                             ((current.back()[0] & 0x1F) == 1 ||
                                                              (current.back()[0] & 0x1F) == 5));
            if (starts && !current.empty()) {
                accessUnits.push_back(AnnexB(current));
                current.clear();
            }
            current.push_back(nal);
        }
        // No further unit comes to close the last one, so it is added here.
        if (!current.empty())
            accessUnits.push_back(AnnexB(current));
    }
    // Every fixture is fed as 50 pictures a second whatever its own rate; the steps of 20000
    // microseconds follow from that.
    const double rate = 50.0;
    int64_t time = 1000;
    for (const Bytes& au : accessUnits) {
        // A key unit has more than one NAL unit and begins with a VPS (0x40) for HEVC or an SPS
        // for H.264, whose header is byte 4, right behind the start code.
        const bool key = CTestMediaTools::SplitAnnexB(au).size() > 1 &&
                         (hevc ? CTestMediaTools::SplitAnnexB(au)[0][0] == 0x40 : (au[4] & 0x1F) == 7);
        // Width and height go in as 0, so the size of the decoded pictures has to come from the
        // stream. The codec type is 1 for HEVC, without which no session would be made.
        ASSERT_TRUE(unit.decoder
                        ->InputMediaBufferReceived(nullptr, 0,
                                                   MakeCompressed(au, hevc ? kH265 : kH264, 0, 0, rate, time, 20000,
                                                                  key, hevc ? 1 : 0))
                        .Succeeded());
        time += 20000;
    }
    // After the last access unit no input is left to push out pictures still waiting, so the flush
    // has to come before the wait.
    unit.decoder->Flush(true);
    ASSERT_TRUE(unit.output->WaitFor(expected->Frames().size()));
    const auto deliveries = unit.output->Deliveries();
    ASSERT_EQ(deliveries.size(), expected->Frames().size());
    for (size_t i = 0; i < deliveries.size(); ++i) {
        SCOPED_TRACE(i);
        // Output times must rise evenly in display order, even where pictures were decoded in
        // another order.
        EXPECT_EQ(deliveries[i].buffer->GetTimestamp().GetMicroseconds(), 1000 + static_cast<int64_t>(i) * 20000);
        CVPixelBufferRef pixels = CTestDecoderPipeline::PixelBufferOf(deliveries[i].buffer);
        ASSERT_NE(pixels, nullptr);
        // The planes' addresses may be read by the CPU only between lock and unlock, and both
        // calls must get the same flags.
        CVPixelBufferLockBaseAddress(pixels, kCVPixelBufferLock_ReadOnly);
        Bytes visible;
        for (size_t plane = 0; plane < 2; ++plane) {
            const auto* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(pixels, plane));
            const size_t rows = CVPixelBufferGetHeightOfPlane(pixels, plane);
            // An even width serves both planes: NV12 interleaves half as many Cb and Cr samples,
            // so at 1920 pixels a chroma row is 1920 bytes too, with half the rows.
            const size_t width = CVPixelBufferGetWidth(pixels) / 2 * 2;
            // Rows are copied one at a time to leave out the padding at their ends, which ffmpeg's
            // sums do not cover.
            for (size_t row = 0; row < rows; ++row)
                visible.insert(visible.end(), base + row * CVPixelBufferGetBytesPerRowOfPlane(pixels, plane),
                               base + row * CVPixelBufferGetBytesPerRowOfPlane(pixels, plane) + width);
        }
        CVPixelBufferUnlockBaseAddress(pixels, kCVPixelBufferLock_ReadOnly);
        EXPECT_EQ(CFrameMd5File::Md5Hex(visible), expected->Frames()[i].md5);
    }
}

// The codec is read from the file name: a fixture whose name does not begin with hevc is split and
// fed as H.264.
INSTANTIATE_TEST_SUITE_P(Fixtures, KTAVVideoDecoderVideoToolboxFixtureTest,
                         testing::Values("h264_360p30_ip.264", "h264_720p50_baseline.264",
                                         "h264_1080p5994_high.264", "hevc_1080p5994_main.265"));

} // namespace
