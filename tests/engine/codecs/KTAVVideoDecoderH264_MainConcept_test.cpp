// The H.264 decoder unit over the scripted stand-in (the library calls, the
// records it reads and writes, the picture gate, failures) and over
// libavcodec, whose pictures equal ffmpeg's own BGRA conversion.

#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/codecs/KTAVVideoDecoderH264_MainConcept.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "tests/engine/codecs/CTestMainConcept.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/KTAVTestReceiver.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <cstring>
#include <sstream>

namespace {

using namespace CTestMainConcept;

// Copies the value out instead of casting the pointer, since an offset in a byte record need not
// suit T's alignment. The record must hold at least offset plus the size of T.
template <class T>
T At(const Bytes& record, size_t offset)
{
    T value{};
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// The decoder is driven by direct calls on the test's thread, so a test can look at the receiver
// and the library log as soon as Feed returns.
class KTAVVideoDecoderH264MCTest : public MainConceptTest {
protected:
    // The script is set before Init because Init already calls the library; a script set later
    // would miss the opening calls.
    void Start(const MCTesting::H264Script& script = {})
    {
        MCTesting::SetH264Script(script);
        ASSERT_TRUE(decoder->Init().Succeeded());
        ASSERT_TRUE(decoder->ConnectOutputPin(0, output).Succeeded());
        ASSERT_TRUE(decoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
    }
    // The decoder ends first, so its closing calls to the library come before the base class
    // clears up.
    void TearDown() override
    {
        decoder->Deinit();
        MainConceptTest::TearDown();
    }
    // Bypasses the input pin and its queue, which gives the caller the decoder's own result. The
    // payload is filler: what comes out is decided by the script, not by these bytes.
    KTAVResult Feed(int64_t timestamp = 0, bool keyFrame = true, size_t size = 16)
    {
        return decoder->InputMediaBufferReceived(nullptr, 0, Compressed(Bytes(size, 0x11), timestamp, keyFrame));
    }
    // Throws when there is no such delivery and gives null for a format that is not video, so
    // tests assert the count before they use it.
    std::shared_ptr<KTAVVideoFormat> FormatOf(size_t delivery)
    {
        return std::dynamic_pointer_cast<KTAVVideoFormat>(output->Deliveries().at(delivery).buffer->GetMediaFormat());
    }

    std::shared_ptr<KTAVVideoDecoderH264_MainConcept> decoder =
        std::make_shared<KTAVVideoDecoderH264_MainConcept>(KTAVFilterCreationDescriptor{13, false});
    std::shared_ptr<KTAVTestReceiver> output = std::make_shared<KTAVTestReceiver>("decoder output");
};

TEST_F(KTAVVideoDecoderH264MCTest, OpensWithTheSettingsThenResets)
{
    Start();
    EXPECT_EQ(decoder->GetFriendlyName(), "KTAVVideoDecoder (MainConcept)");
    const MCTesting::H264Log log = MCTesting::GetH264Log();
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    for (const auto& call : log.calls)
        calls.emplace_back(call.id, call.value);
    // Ids and values are compared in order, so a setting that is moved, repeated or left out fails
    // the test. The settings must precede the closing run of calls that makes up the reset.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x10000, 0}, {0x10002, 0x30}, {0x101B5, 1}, {0x101B7, 1}, {0x10085, 1}, {0x10001, 0},
        {0x10001, 0}, {0x10010, 0},    {0x1000C, 0}, {0x10001, 0}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(log.opens, 1);
    // Starting drains once by itself; tests that count drains have to subtract this one.
    EXPECT_EQ(log.drains, 1);
}

TEST_F(KTAVVideoDecoderH264MCTest, ARefusedSettingFailsInitWithTheLibraryStatus)
{
    MCTesting::H264Script script;
    // This is the fourth call of the opening sequence, so three calls succeed before the refusal
    // and the rest must not follow.
    script.status[0x101B7] = 5;
    MCTesting::SetH264Script(script);
    // InitFilter is called directly with the pin queue modes, so the library's own status can be
    // read from its result.
    const KTAVResult result = decoder->InitFilter(KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough);
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.GetKind(), 3);
    // The library's number travels unchanged beside the engine's kind of error, and it is the
    // number the text shows.
    EXPECT_EQ(result.GetForeignCode(), 5);
    EXPECT_EQ(result.GetResultText(), "MainConcept Result 5");
    EXPECT_FALSE(decoder->IsInitialized());
    const MCTesting::H264Log log = MCTesting::GetH264Log();
    // The settings after the refused one are not made.
    for (const auto& call : log.calls)
        EXPECT_TRUE(call.id != 0x10085 && call.id != 0x10001) << std::hex << call.id;
    // A failed Init still has to finish and release the instance it had opened, each exactly once,
    // or the library object would leak.
    EXPECT_EQ(log.finishes, 1);
    EXPECT_EQ(log.releases, 1);
}

TEST_F(KTAVVideoDecoderH264MCTest, RendersIntoAPictureSizedForTheFourCC)
{
    MCTesting::H264Script script;
    script.pictures[0].width = 1920;
    script.pictures[0].height = 1080;
    // Rate code 4 stands for 29.97 pictures a second, as the rate table tested further down shows.
    script.pictures[0].rateCode = 4;
    Start(script);
    ASSERT_TRUE(Feed(5000).Succeeded());
    ASSERT_EQ(output->Count(), 1u);
    const auto picture = output->Deliveries()[0].buffer;
    // 1920 x 1080 pixels at four bytes each make 8294400 bytes.
    EXPECT_EQ(BytesOf(picture).size(), 8294400u);
    EXPECT_EQ(picture->GetTimestamp().GetMicroseconds(), 5000);
    // One second over 29.97003 is 33366.67 microseconds, rounded to 33367.
    EXPECT_EQ(picture->GetDuration().GetMicroseconds(), 33367);
    // The long fraction is 30000/1001 in single precision widened to double, so a rate computed in
    // double would not match it.
    EXPECT_DOUBLE_EQ(FormatOf(0)->mFrameRate.GetRate(), 29.970029830932617);
    const Bytes request = MCTesting::GetH264Log().renders.at(0);
    EXPECT_EQ(At<int32_t>(request, 0), 1920);
    EXPECT_EQ(At<int32_t>(request, 4), 1080);
    EXPECT_EQ(At<uint32_t>(request, 8), KTAVMakeFourCC("BGRA"));
    // The second and third plane pointers are spaced as for a planar 4:2:0 picture, by 2073600 and
    // then 518400 bytes, although the FourCC asks for BGRA.
    EXPECT_EQ(At<uint8_t*>(request, 24) - At<uint8_t*>(request, 16), 1920 * 1080);
    EXPECT_EQ(At<uint8_t*>(request, 32) - At<uint8_t*>(request, 24), 960 * 540);
    // The first stride is the BGRA row, 1920 x 4 = 7680 bytes; the other two are half of it.
    EXPECT_EQ(At<uint32_t>(request, 48), 7680u);
    EXPECT_EQ(At<uint32_t>(request, 52), 3840u);
    EXPECT_EQ(At<uint32_t>(request, 56), 3840u);
    EXPECT_EQ(At<uint64_t>(request, 40), 0u);
    EXPECT_EQ(At<uint64_t>(request, 64), 0u);
}

TEST(KTAVVideoDecoderH264MCRecords, AspectAndRateFromTheFrameDescription)
{
    struct Case {
        int32_t width, height, code, h, v;
        std::pair<int32_t, int32_t> aspect;
    };
    // Code 1 takes the ratio from width and height, code 255 from the h and v fields. The ratios
    // 16:9, 4:3, 2.21:1 and 1:1 come back in their usual form; others are scaled to a denominator
    // of 255. So 720 / 576 = 1.25 gives 318.75, rounded to 319, and 64 / 45 gives 362.67, rounded
    // to 363.
    const Case cases[] = {{1920, 1080, 1, 0, 0, {16, 9}},   {640, 480, 1, 0, 0, {4, 3}},
                          {720, 576, 1, 0, 0, {319, 255}},  {720, 576, 255, 64, 45, {363, 255}},
                          {1280, 720, 255, 221, 100, {221, 100}}, {1000, 1000, 1, 0, 0, {1, 1}}};
    for (const Case& c : cases) {
        // The record starts as zeros and just the fields under test are filled, at the byte
        // offsets where the decoder reads them. A change to the offsets has to be made on both
        // sides.
        uint8_t frame[48] = {};
        std::memcpy(frame + 0, &c.width, 4);
        std::memcpy(frame + 4, &c.height, 4);
        std::memcpy(frame + 8, &c.code, 4);
        std::memcpy(frame + 28, &c.h, 4);
        std::memcpy(frame + 32, &c.v, 4);
        EXPECT_EQ(KTAVVideoDecoderH264_MainConcept::GetPictureAspectRatio(frame), c.aspect)
            << c.width << "x" << c.height << " code " << c.code;
    }
    // Entry 0 is a filler so that a code from 1 to 8 is its own index.
    const double rates[] = {0.0, 23.976024627685547, 24.0, 25.0, 29.970029830932617, 30.0,
                            50.0, 59.940059661865234, 60.0};
    for (int32_t code = 1; code <= 8; ++code) {
        uint8_t frame[48] = {};
        std::memcpy(frame + 12, &code, 4);
        EXPECT_EQ(KTAVVideoDecoderH264_MainConcept::GetPictureFrameRate(frame), rates[code]);
    }
    // With the rate code left at 0 the explicit fraction counts instead: 60000 / 1001 in double
    // precision, which differs from the table's single-precision 59.94 in the eighth digit.
    uint8_t frame[48] = {};
    const int32_t numerator = 60000, denominator = 1001;
    std::memcpy(frame + 36, &numerator, 4);
    std::memcpy(frame + 40, &denominator, 4);
    EXPECT_EQ(KTAVVideoDecoderH264_MainConcept::GetPictureFrameRate(frame), 59.94005994005994);
    const int32_t none = 0;
    // A zero denominator must yield a rate of 0 and not a division by zero.
    std::memcpy(frame + 40, &none, 4);
    EXPECT_EQ(KTAVVideoDecoderH264_MainConcept::GetPictureFrameRate(frame), 0.0);
}

TEST_F(KTAVVideoDecoderH264MCTest, AspectCodeZeroIsRewrittenToSquareSixteenByNine)
{
    MCTesting::H264Script script;
    script.pictures[0].width = 1920;
    script.pictures[0].height = 1080;
    // Code 0 has to end up with the same 16:9 that code 1 gives for this size.
    script.pictures[0].aspectCode = 0;
    Start(script);
    Feed();
    ASSERT_EQ(output->Count(), 1u);
    EXPECT_EQ(FormatOf(0)->mAspectNumerator, 16);
    EXPECT_EQ(FormatOf(0)->mAspectDenominator, 9);
}

TEST_F(KTAVVideoDecoderH264MCTest, PicturesBeforeTheFirstIntraAreDropped)
{
    MCTesting::H264Script script;
    // Types 2 and 3 arrive first and are dropped, type 1 opens the gate, and the two of type 2
    // behind it pass. Of five pictures three remain.
    script.pictures.assign(5, MCTesting::H264Picture{});
    script.pictures[0].pictureType = 2;
    script.pictures[1].pictureType = 3;
    script.pictures[2].pictureType = 1;
    script.pictures[3].pictureType = 2;
    script.pictures[4].pictureType = 2;
    Start(script);
    for (int i = 0; i < 5; ++i)
        Feed(i * 100);
    ASSERT_EQ(output->Count(), 3u);
    // The first delivery is the third feed, at 2 x 100 microseconds.
    EXPECT_EQ(output->Deliveries()[0].buffer->GetTimestamp().GetMicroseconds(), 200);
    // The counter covers delivered pictures only, so the two dropped ones are missing from it.
    EXPECT_EQ(decoder->GetIntProperty(kKTAVPropDecodedFrames), 3);
}

TEST_F(KTAVVideoDecoderH264MCTest, APictureWithoutDescriptionOpensTheGate)
{
    MCTesting::H264Script script;
    script.pictures.assign(2, MCTesting::H264Picture{});
    script.pictures[0].pictureDescription = false;
    // On its own a type 2 picture would be dropped, so its delivery proves that the one before it
    // opened the gate.
    script.pictures[1].pictureType = 2;
    Start(script);
    Feed();
    Feed();
    EXPECT_EQ(output->Count(), 2u);
}

TEST_F(KTAVVideoDecoderH264MCTest, InterlacedPicturesAreDeinterlacedUnlessSwitchedOff)
{
    MCTesting::H264Script script;
    script.pictures[0].progressive = 0;
    script.pictures[0].fieldOrder = 1;
    Start(script);
    Feed();
    // The switch is thrown on a running decoder and must take effect with the next picture; the
    // script's one picture serves both feeds.
    decoder->SetEnableDeinterlacing(false);
    Feed();
    ASSERT_EQ(output->Count(), 2u);
    // Deinterlacing is asked of the library through the render call's value, 512 with it and 0
    // without.
    EXPECT_EQ(MCTesting::GetH264Log().renderValues, (std::vector<uint32_t>{512, 0}));
    // A deinterlaced picture must be announced as progressive, or a later stage might deinterlace
    // it again; the untouched one keeps its flag and field order.
    EXPECT_EQ(FormatOf(0)->mInterlaced, 0);
    EXPECT_EQ(FormatOf(1)->mInterlaced, 1);
    EXPECT_EQ(FormatOf(1)->mFieldOrder, 1);
}

TEST_F(KTAVVideoDecoderH264MCTest, APictureCompletedByTheSecondFeedCarriesTheLibraryTime)
{
    MCTesting::H264Script script;
    // The first feed yields nothing, and the picture that the second one completes bears that
    // feed's time, 2000.
    script.feedsPerPicture = 2;
    Start(script);
    Feed(1000);
    EXPECT_EQ(output->Count(), 0u);
    Feed(2000);
    ASSERT_EQ(output->Count(), 1u);
    EXPECT_EQ(output->Deliveries()[0].buffer->GetTimestamp().GetMicroseconds(), 2000);
    EXPECT_EQ(MCTesting::GetH264Log().timestampsIn, (std::vector<int64_t>{1000, 2000}));
}

TEST_F(KTAVVideoDecoderH264MCTest, DamagedAnswersDropThePictureAndDecodingGoesOn)
{
    struct Case {
        const char* name;
        MCTesting::H264Picture picture;
        size_t delivered;
    };
    std::vector<Case> cases(5);
    cases[0] = {"no frame description", {}, 0};
    cases[0].picture.frameDescription = false;
    cases[1] = {"render refused", {}, 0};
    cases[1].picture.renderStatus = 7;
    // This is the one damaged answer that still delivers: without a time from the library the
    // picture takes that of the input buffer, 777.
    cases[2] = {"no time stamp", {}, 1};
    cases[2].picture.timestamp = false;
    cases[3] = {"zero width", {}, 0};
    cases[3].picture.width = 0;
    cases[4] = {"huge height", {}, 0};
    // At four bytes a pixel, 2^30 rows come to 4 GiB even one pixel wide, so the size must be
    // refused before memory is taken for it.
    cases[4].picture.height = 1 << 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh start for each case keeps one picture's damage out of the next. On the first
        // pass this ends a decoder that was never initialised, which must do no harm.
        decoder->Deinit();
        output->Clear();
        MCTesting::H264Script script;
        script.pictures[0] = c.picture;
        Start(script);
        // A dropped picture is not an input error: the feed still succeeds, so the stream goes on.
        EXPECT_TRUE(Feed(777).Succeeded());
        EXPECT_EQ(output->Count(), c.delivered);
        if (c.delivered == 1) {
            EXPECT_EQ(output->Deliveries()[0].buffer->GetTimestamp().GetMicroseconds(), 777);
        }
    }
}

TEST_F(KTAVVideoDecoderH264MCTest, AFeedThatTakesAndGivesNothingEndsTheBuffer)
{
    MCTesting::H264Script script;
    // Without bytes consumed or a picture given there is no progress, so the feed loop has to stop
    // or it would never return.
    script.maxConsume = 0;
    script.feedsPerPicture = 0;
    Start(script);
    EXPECT_TRUE(Feed(0, true, 100).Succeeded());
    EXPECT_EQ(MCTesting::GetH264Log().fedBytes, 0u);
    // Partial consumption feeds the rest in further calls.
    decoder->Deinit();
    // 100 bytes at 30 a call are taken as 30, 30, 30 and 10.
    script.maxConsume = 30;
    Start(script);
    EXPECT_TRUE(Feed(0, true, 100).Succeeded());
    EXPECT_EQ(MCTesting::GetH264Log().fedBytes, 100u);
}

TEST_F(KTAVVideoDecoderH264MCTest, FlushDrainsAndDeliversNothing)
{
    MCTesting::H264Script script;
    script.heldPictures = 2;
    script.feedsPerPicture = 0;
    Start(script);
    // Taken after Start, because the reset there has already drained once.
    const int drainsAtStart = MCTesting::GetH264Log().drains;
    decoder->SetBoolProperty(kKTAVCmdFlush, true);
    EXPECT_EQ(MCTesting::GetH264Log().drains - drainsAtStart, 1);
    EXPECT_EQ(output->Count(), 0u);
    // The held pictures came out at the reset's drain already; a new
    // stream holds them again.
    decoder->Deinit();
    MCTesting::Reset();
    // The backend is chosen again after the reset and before Start, which opens the library.
    MCTesting::SetBackend(MCTesting::Backend::Scripted);
    script.heldPictures = 0;
    Start(script);
    decoder->Flush(true);
    EXPECT_EQ(output->Count(), 0u);
}

TEST_F(KTAVVideoDecoderH264MCTest, InputMustBeCompressedAndTheUnitRunning)
{
    Start();
    // A buffer of the wrong class is reported as a null pointer, not as a format error.
    EXPECT_EQ(decoder->InputMediaBufferReceived(nullptr, 0, Pcm({0, 0}, 48000, 2, 0)).GetCode(),
              KTAVResult::ErrNullPointer);
    // Paused counts as not running: the buffer is refused before any byte reaches the library.
    ASSERT_TRUE(decoder->SetUnitState(KTAVUnitStatePaused).Succeeded());
    EXPECT_EQ(Feed().GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(MCTesting::GetH264Log().fedBytes, 0u);
}

// The libavcodec backend against ffmpeg's own decoding and conversion.
class KTAVVideoDecoderH264MCStreamTest : public KTAVVideoDecoderH264MCTest,
                                         public testing::WithParamInterface<const char*> {};

// Gives 32 lower-case hex digits, the form that ffmpeg's report uses, so the two compare as text.
// Each snprintf writes two digits and a terminator that the next one overwrites; the last
// terminator takes the 33rd byte.
std::string Md5(const Bytes& bytes)
{
    uint8_t sum[16];
    av_md5_sum(sum, bytes.data(), static_cast<int>(bytes.size()));
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", sum[i]);
    return text;
}

TEST_P(KTAVVideoDecoderH264MCStreamTest, PicturesEqualFfmpegsBGRA)
{
    const std::string path = CTestMediaTools::FixturePath(GetParam());
    int status = 0;
    // Prints one line per picture with its MD5 as the last field, after header lines that start
    // with a hash sign. Scaler flags are fixed because the conversion to BGRA depends on them.
    const std::string report = CTestMediaTools::Run(
        "ffmpeg -v error -threads 1 -i " + path + " -sws_flags bicubic -pix_fmt bgra -f framemd5 -", status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> expected;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            expected.push_back(line.substr(line.rfind(' ') + 1));
    ASSERT_FALSE(expected.empty());

    // Must precede Start, since Init opens the decoder on whichever backend is set.
    MCTesting::SetBackend(MCTesting::Backend::LibAVCodec);
    Start();
    // The ffmpeg command does not deinterlace, so the interlaced fixture would otherwise differ.
    decoder->SetEnableDeinterlacing(false);
    const Bytes stream = CTestMediaTools::ReadFile(path);
    // Runs of odd lengths, not access units.
    size_t at = 0;
    // Run lengths cycle through 3001, 3978, 4955, 5932 and 6909 bytes, the last cut to what is
    // left. Cuts fall anywhere, even inside a start code, so the decoder must join units across
    // buffers.
    for (int run = 0; at < stream.size(); ++run) {
        const size_t length = std::min<size_t>(stream.size() - at, 3001 + 977 * (run % 5));
        ASSERT_TRUE(decoder
                        ->InputMediaBufferReceived(nullptr, 0,
                                                   Compressed(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                                                    stream.begin() + static_cast<std::ptrdiff_t>(at + length)),
                                                              run * 1000, run == 0))
                        .Succeeded());
        at += length;
    }
    decoder->Flush(true);
    const auto deliveries = output->Deliveries();
    // The counts are asserted first because the loop indexes the expected sums by delivery.
    ASSERT_EQ(deliveries.size(), expected.size());
    for (size_t i = 0; i < deliveries.size(); ++i)
        EXPECT_EQ(Md5(BytesOf(deliveries[i].buffer)), expected[i]) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KTAVVideoDecoderH264MCStreamTest,
                         testing::Values("h264_360p30_ip.264", "h264_720p50_baseline.264",
                                         "h264_1080p5994_high.264", "h264_576i25_tff.264"));

} // namespace
