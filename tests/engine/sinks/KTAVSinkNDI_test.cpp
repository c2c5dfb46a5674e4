/*
 * Feeds the sink one buffer at a time and compares its result code with what the runtime recorded.
 * Ok also comes back when there is no receiver, so tests that claim a send look at the counts or
 * the record too. OkNoDataChanged marks a buffer that was held back, by the start gate or by the
 * halving of the frame rate. Changing a limit requests a reset, which the next buffer carries out
 * and which shuts the gate again; that is why a block expected to be held back often follows a
 * setter. Scaled and GPU pictures go out after the call has returned, so those tests wait for the
 * video count.
 */
#include "tests/engine/sinks/KTAVSinkNDITest.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "platform/posix/PosixThreadExtras.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/TestWaitUntil.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <thread>

namespace {

using KTAVSinkNDIUnitTest = KTAVSinkNDITest;

TEST_F(KTAVSinkNDIUnitTest, PropertiesStartAtTheirDefaults)
{
    MakeSink(false);
    EXPECT_EQ(mSink->GetFriendlyName(), "KTAVSinkNDI");
    EXPECT_EQ(mSink->GetSinkType(), 8);
    EXPECT_EQ(mSink->GetUnitState(), KTAVUnitStatePaused);
    EXPECT_EQ(mSink->GetSizeProperty(kKTAVPropCorvaneMaximumResolution), (KTCSizeInteger{1920, 1080}));
    EXPECT_EQ(mSink->GetDoubleProperty(kKTAVPropCorvaneMaximumFrameRate), 60.0);
    EXPECT_TRUE(mSink->GetBoolProperty(kKTAVPropUseGPUScaling));
    EXPECT_TRUE(mSink->GetBoolProperty(kKTAVPropEnableUYVYConversion));
    EXPECT_TRUE(mSink->GetBoolProperty(kKTAVPropUseGPUColorConversion));
    EXPECT_EQ(mSink->GetStringProperty(kKTAVPropNDIVersion), "");
    EXPECT_EQ(mSink->GetIntProperty(kKTAVPropCorvaneConnections), 0);
    EXPECT_FALSE(mSink->GetBoolProperty(kKTAVPropCorvaneShouldReset));
    // Its three units belong to it.
    EXPECT_EQ(mSink->GetChildUnits().size(), 3u);
}

TEST_F(KTAVSinkNDIUnitTest, InitFailsAndReleasesItsUnitsWithoutARuntime)
{
    // In the first folder the library cannot be opened; in the second it opens but lacks the entry
    // point. The two failures must stay distinguishable by their codes.
    for (const char* variant : {"missing", "noentry"}) {
        SCOPED_TRACE(variant);
        setenv("NDI_RUNTIME_DIR_V3", RuntimeFolder(variant).c_str(), 1);
        auto sink = std::make_shared<KTAVSinkNDI>(KTAVSinkCreationDescriptor{8, 0, false, true});
        // Read after the sink is constructed, so a difference after Init can come only from units
        // that Init made and did not release.
        const size_t unitsBefore = KTAVManager::GetInstance()->GetAllUnits().size();
        const int expected = std::string(variant) == "missing" ? KTAVResult::ErrCouldNotOpenFile
                                                               : KTAVResult::ErrNotFound;
        EXPECT_EQ(sink->Init().GetCode(), expected);
        EXPECT_FALSE(sink->IsInitialized());
        EXPECT_TRUE(sink->GetChildUnits().empty());
        EXPECT_EQ(KTAVManager::GetInstance()->GetAllUnits().size(), unitsBefore);
    }
}

TEST_F(KTAVSinkNDIUnitTest, WithoutReceiversEveryBufferIsTakenAndNothingSent)
{
    mRuntime.SetReceivers(0);
    MakeSink();
    mSink->SetBoolProperty(kKTAVPropCorvaneShouldReset, true);
    // Ok and not OkNoDataChanged: the missing receiver is noticed before the start gate has a say.
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mSink->GetIntProperty(kKTAVPropCorvaneConnections), 0);
    ndisim_counts counts = mRuntime.Counts();
    EXPECT_EQ(counts.videos + counts.audios, 0);
    // The reset waits for a receiver; then the first buffer does it.
    EXPECT_TRUE(mSink->GetBoolProperty(kKTAVPropCorvaneShouldReset));
    EXPECT_EQ(counts.creates, 1);
    mRuntime.SetReceivers(2);
    // This block carries out the waiting reset: the old sender is destroyed and a second one
    // created. It is then held back itself, because the gate now waits for a picture.
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_FALSE(mSink->GetBoolProperty(kKTAVPropCorvaneShouldReset));
    EXPECT_EQ(mSink->GetIntProperty(kKTAVPropCorvaneConnections), 2);
    counts = mRuntime.Counts();
    EXPECT_EQ(counts.creates, 2);
    EXPECT_EQ(counts.destroys, 1);
    // No connection query was given time to wait, so asking for receivers does not hold up the
    // thread that delivers buffers.
    EXPECT_EQ(counts.longest_timeout_ms, 0);
}

TEST_F(KTAVSinkNDIUnitTest, BuffersAreRefusedUnlessRunning)
{
    MakeSink(false);
    EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::ErrInvalidState);
    // The sink is still Paused here, so a null buffer is detected before the state is checked.
    EXPECT_EQ(Video(nullptr).GetCode(), KTAVResult::ErrNullPointer);
    mSink->Deinit();
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::ErrNotInitialized);
    // Refused buffers never get as far as the runtime.
    EXPECT_EQ(mRuntime.Counts().connection_queries, 0);
}

TEST_F(KTAVSinkNDIUnitTest, NeitherKindGoesOutBeforeTheOtherHasArrived)
{
    MakeSink();
    // The first picture is dropped, not kept for later: after picture, block and picture the
    // runtime has one video and one audio. The block goes out at once because a picture has
    // already been seen.
    EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mRuntime.Counts().videos, 1);
    EXPECT_EQ(mRuntime.Counts().audios, 1);

    // A reset arms the gate again: audio first this time.
    mSink->SetBoolProperty(kKTAVPropCorvaneShouldReset, true);
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mRuntime.Counts().rejected, 0) << mRuntime.LastError();
}

TEST_F(KTAVSinkNDIUnitTest, LimitSettersRequestAResetOnlyForANewValue)
{
    MakeSink(false);
    // These are the defaults, so setting them changes nothing and must not cost the receivers a
    // new sender.
    mSink->SetSizeProperty(kKTAVPropCorvaneMaximumResolution, KTCSizeInteger{1920, 1080});
    mSink->SetDoubleProperty(kKTAVPropCorvaneMaximumFrameRate, 60.0);
    EXPECT_FALSE(mSink->GetShouldResetNDI());
    mSink->SetDoubleProperty(kKTAVPropCorvaneMaximumFrameRate, 30.0);
    EXPECT_TRUE(mSink->GetShouldResetNDI());
    // Clears the request left by the frame rate, so that the next check sees only what the
    // resolution does.
    mSink->SetShouldResetNDI(false);
    mSink->SetSizeProperty(kKTAVPropCorvaneMaximumResolution, KTCSizeInteger{1280, 720});
    EXPECT_TRUE(mSink->GetShouldResetNDI());
    // The limit must also reach the scaler, which would otherwise go on producing the old size.
    // The count guards the loop: with no scaler among the children the size check would never run,
    // and the test would pass without it.
    int scalers = 0;
    for (const KTAVUnitPtr& child : mSink->GetChildUnits()) {
        if (dynamic_cast<KTAVVideoScaler*>(child.get()) != nullptr) {
            ++scalers;
            EXPECT_EQ(child->GetSizeProperty(kKTAVPropDestinationSize), (KTCSizeInteger{1280, 720}));
        }
    }
    EXPECT_EQ(scalers, 1);
}

TEST_F(KTAVSinkNDIUnitTest, YUY2GoesOutAsUYVYWithEveryPixelKeepingItsLuma)
{
    MakeSink();
    OpenStartGate();
    // The timestamp is in microseconds and NDI counts in units of 100 ns, so 123456 must go out as
    // 1234560. The rate of 59.94 must become the exact fraction 60000/1001.
    auto yuy2 = Picture("YUY2", 1920, 1080, 59.94, 123456);
    const std::vector<uint8_t> source = Bytes(yuy2);
    ASSERT_EQ(Video(yuy2).GetCode(), KTAVResult::Ok);

    const ndisim_video_record sent = LastVideo();
    EXPECT_EQ(sent.frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_UYVY));
    EXPECT_EQ(sent.frame.xres, 1920);
    EXPECT_EQ(sent.frame.yres, 1080);
    // UYVY takes two bytes per pixel: 1920 * 2.
    EXPECT_EQ(sent.frame.line_stride_in_bytes, 3840);
    EXPECT_EQ(sent.frame.frame_rate_N, 60000);
    EXPECT_EQ(sent.frame.frame_rate_D, 1001);
    EXPECT_FLOAT_EQ(sent.frame.picture_aspect_ratio, 16.0f / 9.0f);
    EXPECT_EQ(sent.frame.frame_format_type, NDIlib_frame_format_type_progressive);
    EXPECT_EQ(sent.frame.timecode, 1234560);
    EXPECT_EQ(sent.frame.timestamp, 1234560);
    EXPECT_FALSE(sent.had_metadata);
    const std::vector<uint8_t> uyvy = mRuntime.VideoData(mRuntime.Counts().videos - 1);
    ASSERT_EQ(uyvy.size(), source.size());
    // Four bytes hold two pixels: Y0 U Y1 V in YUY2 and U Y0 V Y1 in UYVY. The conversion
    // therefore swaps the bytes of each pair, and output byte 0 is source byte 1. Comparing single
    // bytes would also catch the two luma values of a pair changing places.
    for (size_t i = 0; i < uyvy.size(); i += 4) {
        ASSERT_EQ(uyvy[i], source[i + 1]) << i;
        ASSERT_EQ(uyvy[i + 1], source[i]) << i;
        ASSERT_EQ(uyvy[i + 2], source[i + 3]) << i;
        ASSERT_EQ(uyvy[i + 3], source[i + 2]) << i;
    }
    // The caller's picture is untouched.
    EXPECT_EQ(Bytes(yuy2), source);

    // Without the conversion YUY2 cannot go out at all.
    mSink->SetBoolProperty(kKTAVPropEnableUYVYConversion, false);
    EXPECT_EQ(Video(Picture("YUY2", 64, 32)).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_EQ(mRuntime.Counts().rejected, 0) << mRuntime.LastError();
}

// Pictures in a FourCC the runtime takes go out from their own bytes.
TEST_F(KTAVSinkNDIUnitTest, SendableFourCCsGoOutAsTheyAre)
{
    MakeSink();
    OpenStartGate();
    for (const char* fourCC : {"NV12", "BGRA", "UYVY"}) {
        SCOPED_TRACE(fourCC);
        // 2560 is wider than the 1920 of the limit while 1080 equals its height, so this picture
        // shows that height alone decides about scaling.
        auto picture = Picture(fourCC, 2560, 1080, 30.0);
        ASSERT_EQ(Video(picture).GetCode(), KTAVResult::Ok);
        const ndisim_video_record sent = LastVideo();
        EXPECT_EQ(sent.frame.FourCC, FourCC(fourCC));
        // As tall as the limit: never scaled, whatever its width.
        EXPECT_EQ(sent.frame.xres, 2560);
        EXPECT_EQ(sent.frame.yres, 1080);
        EXPECT_EQ(sent.frame.line_stride_in_bytes, picture->GetVideoFormat()->mStride);
        EXPECT_EQ(sent.frame.frame_rate_N, 30);
        EXPECT_EQ(sent.frame.frame_rate_D, 1);
        EXPECT_EQ(mRuntime.VideoData(mRuntime.Counts().videos - 1), Bytes(picture));
    }
    auto rgba = KTAVVideoBuffer::GetVideoBuffer_RAM(
        "camera", KTAVVideoFormat(KTAVVideoFormat::MakeSize(64, 32), KTAVMakeFourCC("RGBA"), 709, 30.0), 0, true);
    // RGBA is refused even though the UYVY conversion is still enabled; that switch does not open
    // the sink to every format.
    EXPECT_EQ(Video(rgba).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_EQ(mRuntime.Counts().rejected, 0) << mRuntime.LastError();
}

TEST_F(KTAVSinkNDIUnitTest, TallPicturesAreScaledToUYVYAtTheLimit)
{
    MakeSink();
    OpenStartGate();
    // 2160 lines exceed the limit of 1080, so the picture takes the way through the scaler and
    // leaves as UYVY although it came as NV12.
    ASSERT_EQ(Video(Picture("NV12", 3840, 2160, 60.0, 5000)).GetCode(), KTAVResult::Ok);
    // The call returns before the scaled picture is sent. The count to wait for is 2 because
    // OpenStartGate has already sent one.
    ASSERT_TRUE(TestWaitUntil([&] { return mRuntime.Counts().videos == 2; }));
    ndisim_video_record sent = LastVideo();
    EXPECT_EQ(sent.frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_UYVY));
    EXPECT_EQ(sent.frame.xres, 1920);
    EXPECT_EQ(sent.frame.yres, 1080);
    // 5000 microseconds in units of 100 ns: the timestamp survives the scaler.
    EXPECT_EQ(sent.frame.timecode, 50000);

    mSink->SetSizeProperty(kKTAVPropCorvaneMaximumResolution, KTCSizeInteger{1280, 720});
    // The new limit has requested a reset. This block carries it out and is held back; the picture
    // below then completes the pair.
    ASSERT_EQ(Audio(Block(960)).GetCode(), KTAVResult::OkNoDataChanged);
    ASSERT_EQ(Video(Picture("YUY2", 1920, 1080)).GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(TestWaitUntil([&] { return mRuntime.Counts().videos == 3; }));
    sent = LastVideo();
    EXPECT_EQ(sent.frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_UYVY));
    EXPECT_EQ(sent.frame.xres, 1280);
    EXPECT_EQ(sent.frame.yres, 720);
    EXPECT_EQ(sent.frame.line_stride_in_bytes, 2560);
}

TEST_F(KTAVSinkNDIUnitTest, GPUPicturesComeDownThroughTheConverterThenTheScaler)
{
    // Declared before the sink is made, so the GPUs exist for the whole of the sink's life.
    KTAVSoftwareGPUEnvironment gpus;
    MakeSink();
    OpenStartGate();
    mSink->SetSizeProperty(kKTAVPropCorvaneMaximumResolution, KTCSizeInteger{1280, 720});
    ASSERT_EQ(Audio(Block(960)).GetCode(), KTAVResult::OkNoDataChanged);
    KTAVMediaBufferPtr onGPU;
    ASSERT_TRUE(Picture("NV12", 1920, 1080)->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &onGPU)
                    .Succeeded());
    // 1080 lines are over the new limit of 720, so after the converter has brought the picture
    // down to RAM it still has to pass the scaler.
    ASSERT_EQ(Video(onGPU).GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(TestWaitUntil([&] { return mRuntime.Counts().videos == 2; }));
    const ndisim_video_record sent = LastVideo();
    EXPECT_EQ(sent.frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_UYVY));
    EXPECT_EQ(sent.frame.xres, 1280);
    EXPECT_EQ(sent.frame.yres, 720);

    // One that fits comes straight from the converter.
    ASSERT_TRUE(Picture("NV12", 640, 360)->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &onGPU)
                    .Succeeded());
    // 360 lines are within the limit. The scaler is skipped and the picture keeps its NV12 format,
    // which the runtime takes as it is.
    ASSERT_EQ(Video(onGPU).GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(TestWaitUntil([&] { return mRuntime.Counts().videos == 3; }));
    EXPECT_EQ(LastVideo().frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_NV12));
    EXPECT_EQ(LastVideo().frame.xres, 640);
    // The GPU environment is a local and ends with this body, before TearDown runs, so the sink
    // has to be shut down here.
    mSink->Deinit();
}

TEST_F(KTAVSinkNDIUnitTest, TooFastRatesAreHalvedOnACopy)
{
    MakeSink();
    OpenStartGate();
    mSink->SetDoubleProperty(kKTAVPropCorvaneMaximumFrameRate, 30.0);
    // Carries out the reset requested by the new limit, so that the pictures below are held back
    // only because of their rate.
    ASSERT_EQ(Audio(Block(960)).GetCode(), KTAVResult::OkNoDataChanged);
    const int64_t sentBefore = mRuntime.Counts().videos;
    // 59.94 is above the limit of 30, so every second picture is dropped, beginning with the
    // first: 0 and 2 are held back, 1 and 3 are sent. Those sent are labelled 59.94 / 2 = 29.97,
    // which is 30000/1001.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto picture = Picture("NV12", 64, 32, 59.94);
        const KTAVResult result = Video(picture);
        EXPECT_EQ(result.GetCode(), i % 2 == 0 ? KTAVResult::OkNoDataChanged : KTAVResult::Ok);
        // Other holders see the picture as it came.
        EXPECT_EQ(picture->GetDuration().GetMicroseconds(), 16683);
        EXPECT_DOUBLE_EQ(picture->GetVideoFormat()->mFrameRate.GetRate(), 59.94);
    }
    ASSERT_EQ(mRuntime.Counts().videos, sentBefore + 2);
    EXPECT_EQ(LastVideo().frame.frame_rate_N, 30000);
    EXPECT_EQ(LastVideo().frame.frame_rate_D, 1001);

    // At the limit itself nothing is dropped; a limit of 0 halves everything.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Video(Picture("NV12", 64, 32, 30.0)).GetCode(), KTAVResult::Ok);
    mSink->SetMaxFrameRate(0.0);
    // Cancels a reset the new limit may have requested. The gate would answer with OkNoDataChanged
    // as well and so falsify the count of dropped pictures.
    mSink->SetShouldResetNDI(false);
    int dropped = 0;
    for (int i = 0; i < 4; ++i)
        dropped += Video(Picture("NV12", 64, 32, 24.0)).GetCode() == KTAVResult::OkNoDataChanged ? 1 : 0;
    EXPECT_EQ(dropped, 2);
}

TEST_F(KTAVSinkNDIUnitTest, RatesGoOutExact)
{
    MakeSink();
    // Set before the gate is opened, so that the opening block also deals with any reset this
    // requests. With so high a limit no rate below is halved.
    mSink->SetMaxFrameRate(1000.0);
    OpenStartGate();
    struct Case {
        double rate;
        int n;
        int d;
    };
    // NTSC rates need the denominator 1001, since a rounded fraction would drift from the source.
    // An unknown rate of 0 goes out as 0/1, which keeps the denominator valid.
    for (const Case c : {Case{59.94, 60000, 1001}, Case{29.97, 30000, 1001}, Case{25.0, 25, 1}, Case{0.0, 0, 1}}) {
        SCOPED_TRACE(c.rate);
        ASSERT_EQ(Video(Picture("NV12", 64, 32, c.rate)).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(LastVideo().frame.frame_rate_N, c.n);
        EXPECT_EQ(LastVideo().frame.frame_rate_D, c.d);
    }
}

class KTAVSinkNDIPlaceholderTest : public KTAVSinkNDITest {
protected:
    // A 4x2 placeholder whose bitmap holds only its first row.
    void SetShortPlaceholder()
    {
        // Width and height come before the bitmap, because a size takes effect only with the next
        // bitmap. At four bytes per pixel the frame needs 4 * 2 * 4 = 32 bytes, and the bitmap
        // brings 16.
        mSink->SetIntProperty(kKTAVPropCorvanePlaceholderBitmapWidth, 4);
        mSink->SetIntProperty(kKTAVPropCorvanePlaceholderBitmapHeight, 2);
        mSink->SetDataProperty(kKTAVPropCorvanePlaceholderRGBABitmap, std::vector<uint8_t>(16, 0xAB), true);
    }
};

TEST_F(KTAVSinkNDIPlaceholderTest, ThePlaceholderGoesOutAtOnceClearedBeyondItsBitmap)
{
    MakeSink();
    SetShortPlaceholder();
    // Setting the bitmap is enough to send it: no buffer has arrived yet, and the start gate does
    // not hold it back.
    ASSERT_EQ(mRuntime.Counts().videos, 1);
    const ndisim_video_record sent = LastVideo();
    EXPECT_EQ(sent.frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_BGRA));
    EXPECT_EQ(sent.frame.xres, 4);
    EXPECT_EQ(sent.frame.yres, 2);
    EXPECT_EQ(sent.frame.line_stride_in_bytes, 16);
    EXPECT_EQ(sent.frame.frame_rate_N, 0);
    EXPECT_EQ(sent.frame.frame_rate_D, 1);
    // Always labelled 16:9 here, although 4x2 pixels would make 2:1.
    EXPECT_FLOAT_EQ(sent.frame.picture_aspect_ratio, 16.0f / 9.0f);
    // The second row must be zeros and not whatever lies behind the 16 bytes that were given.
    std::vector<uint8_t> expected(32, 0);
    std::fill(expected.begin(), expected.begin() + 16, 0xAB);
    EXPECT_EQ(mRuntime.VideoData(0), expected);
    EXPECT_EQ(mSink->GetDataProperty(kKTAVPropCorvanePlaceholderRGBABitmap), std::vector<uint8_t>(16, 0xAB));
    // Not a real picture: the gate stays shut for audio.
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::OkNoDataChanged);
}

// The frame holds the bitmap in place of a copy of its own when it can:
// read back, the property is what was set whatever its size.
TEST_F(KTAVSinkNDIPlaceholderTest, TheBitmapReadsBackAsSetWhateverItsSize)
{
    struct Case {
        const char* name;
        int64_t width;
        int64_t height;
        size_t bytes;
    };
    // The frame needs 32 bytes. The cases are a bitmap that fits exactly, one that ends inside a
    // row, one far longer, an empty one, and one set while the width is still 0, when there is no
    // frame to hold it.
    for (const Case c : {Case{"whole", 4, 2, 32}, Case{"short", 4, 2, 13}, Case{"longer than the frame", 4, 2, 100000},
                         Case{"empty", 4, 2, 0}, Case{"no size yet", 0, 2, 32}}) {
        SCOPED_TRACE(c.name);
        MakeSink();
        mSink->SetIntProperty(kKTAVPropCorvanePlaceholderBitmapWidth, c.width);
        mSink->SetIntProperty(kKTAVPropCorvanePlaceholderBitmapHeight, c.height);
        std::vector<uint8_t> bitmap(c.bytes);
        // Steps of 7 run through all 256 byte values before repeating, so bytes that are shifted,
        // cut off or cleared do not go unnoticed.
        for (size_t i = 0; i < bitmap.size(); ++i)
            bitmap[i] = static_cast<uint8_t>(i * 7 + 1);
        mSink->SetDataProperty(kKTAVPropCorvanePlaceholderRGBABitmap, bitmap, true);
        EXPECT_EQ(mSink->GetDataProperty(kKTAVPropCorvanePlaceholderRGBABitmap), bitmap);
        // A new size takes effect with the next bitmap; this one reads the same.
        mSink->SetIntProperty(kKTAVPropCorvanePlaceholderBitmapWidth, 8);
        EXPECT_EQ(mSink->GetDataProperty(kKTAVPropCorvanePlaceholderRGBABitmap), bitmap);
    }
}

TEST_F(KTAVSinkNDIPlaceholderTest, TheTwelfthFillerInARowIsReplacedAndAFollowingRealPictureResets)
{
    // The first real picture after the placeholder phase goes out at once
    // only when sound arrived after the last filler.
    for (const bool soundAfterTheLastFiller : {true, false}) {
        SCOPED_TRACE(soundAfterTheLastFiller);
        MakeSink();
        OpenStartGate();
        SetShortPlaceholder();
        // Taken after the placeholder was set, because setting it has already sent one picture.
        const ndisim_counts start = mRuntime.Counts();
        for (int i = 1; i <= 11; ++i) {
            SCOPED_TRACE(i);
            // Up to the eleventh in a row, a filler is sent as the picture it is.
            EXPECT_EQ(Video(Filler(i * 1000)).GetCode(), KTAVResult::Ok);
            EXPECT_EQ(LastVideo().frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_NV12));
            // Single repeats leave the gate open: the sound goes on.
            EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::Ok);
        }
        // From the twelfth on, the placeholder is sent in place of each filler. With the eleven
        // before, that makes 14 videos, still from the same sender.
        for (int i = 12; i <= 14; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Video(Filler(i * 1000)).GetCode(), KTAVResult::Ok);
            EXPECT_EQ(LastVideo().frame.FourCC, static_cast<uint32_t>(NDIlib_FourCC_video_type_BGRA));
            // In the placeholder phase sound waits for a real picture.
            if (i < 14 || soundAfterTheLastFiller) {
                // Each filler of this phase shuts the gate again, so the blocks after the 12th and
                // 13th do not help the next real picture. Only one after the 14th does.
                EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::OkNoDataChanged);
            }
        }
        EXPECT_EQ(mRuntime.Counts().videos, start.videos + 14);
        EXPECT_EQ(mRuntime.Counts().creates, start.creates);

        // Back to live: a new sender.
        EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(),
                  soundAfterTheLastFiller ? KTAVResult::Ok : KTAVResult::OkNoDataChanged);
        // The real picture itself triggers the reset: one sender is destroyed and one created, in
        // both runs.
        EXPECT_EQ(mRuntime.Counts().creates, start.creates + 1);
        EXPECT_EQ(mRuntime.Counts().destroys, start.destroys + 1);
        // Goes out in both runs. Where the real picture was held back, it has still been seen, and
        // this block completes the pair.
        EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::Ok);
        // The next round makes a new sink, so this one gives up its sender first.
        mSink->Deinit();
    }
}

// A 30 fps source on the 60 Hz picture tick: every other picture is a
// repeat, and 20 ms sound blocks fall between them as they come. Each
// block and each new picture reaches the receiver.
TEST_F(KTAVSinkNDIUnitTest, SingleRepeatsLoseNeitherSoundNorPictures)
{
    MakeSink();
    OpenStartGate();
    const ndisim_counts start = mRuntime.Counts();
    constexpr int64_t kTickUs = 16683;
    constexpr int64_t kBlockUs = 20000;
    int64_t pictures = 0;
    int64_t blocks = 0;
    int64_t tick = 1;
    int64_t block = 1;
    // Merges the two streams by time. Tick 1 at 16683 comes before block 1 at 20000, and that
    // block comes before tick 2 at 33366. When the loop ends, 60 pictures and 50 blocks have gone
    // in, since block 50 at 1000000 is due just before tick 60 at 1000980.
    while (tick <= 60) {
        if (block * kBlockUs < tick * kTickUs) {
            EXPECT_EQ(Audio(Block(960, 2, block * kBlockUs)).GetCode(), KTAVResult::Ok) << "block " << block;
            ++blocks;
            ++block;
            continue;
        }
        // Odd ticks are repeats, so a filler is always followed by a new picture and the run of
        // fillers never grows past one.
        const bool repeat = tick % 2 == 1;
        auto picture = repeat ? Filler(tick * kTickUs) : Picture("NV12", 64, 32, 60.0, tick * kTickUs);
        EXPECT_EQ(Video(picture).GetCode(), KTAVResult::Ok) << "tick " << tick;
        ++pictures;
        ++tick;
    }
    // A new picture right behind a repeat, with no sound between them.
    EXPECT_EQ(Video(Filler(61 * kTickUs)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Video(Picture("NV12", 64, 32, 60.0, 62 * kTickUs)).GetCode(), KTAVResult::Ok);
    pictures += 2;
    // The blocks and all 62 pictures, repeats included, must have been sent. A gate shut by a
    // single repeat would show up as missing sends.
    EXPECT_EQ(mRuntime.Counts().audios, start.audios + blocks);
    EXPECT_EQ(mRuntime.Counts().videos, start.videos + pictures);
}

TEST_F(KTAVSinkNDIPlaceholderTest, WithoutAPlaceholderFillersGoOnAsPictures)
{
    MakeSink();
    OpenStartGate();
    for (int i = 1; i <= 13; ++i) {
        // Only the format of this picture is used; the buffer that is sent is the one made below.
        auto filler = Picture("NV12", 64, 32, 60.0, i * 1000);
        filler->SetRepeated(false);
        // The video mixer's own pictures count as fillers by their name.
        auto named = KTAVVideoBuffer::GetVideoBuffer_RAM("KTAVVideoMixer", *filler->GetVideoFormat(), 0, true);
        // This buffer is never marked as repeated, so its name alone must make it count as a
        // filler.
        named->SetTimestamp(KTAVTimestamp(i * 1000));
        const KTAVResult result = Video(named);
        // With no placeholder set, the twelfth filler still goes out as a picture but shuts the
        // gate. No sound follows to open it, so the thirteenth is held back.
        EXPECT_EQ(result.GetCode(), i == 13 ? KTAVResult::OkNoDataChanged : KTAVResult::Ok) << i;
    }
    // The 13th met a gate armed at the 12th.
    EXPECT_EQ(mRuntime.Counts().creates, 1);
}

TEST_F(KTAVSinkNDIUnitTest, AudioGoesOutAsOnePlanePerChannel)
{
    MakeSink();
    // The picture is held back but has been seen, so the first block below already passes the
    // gate.
    ASSERT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::OkNoDataChanged);
    struct Case {
        uint32_t channels;
        KTAVAudioSampleType type;
        // A planar block already lies plane by plane and must not be split.
        bool planar;
    };
    for (const Case c : {Case{2, KTAVAudioSampleTypeFloat, false}, Case{2, KTAVAudioSampleTypeInt16, false},
                         Case{6, KTAVAudioSampleTypeFloat, false}, Case{1, KTAVAudioSampleTypeFloat, false},
                         Case{2, KTAVAudioSampleTypeFloat, true}}) {
        SCOPED_TRACE(c.channels * 10 + c.type + (c.planar ? 100 : 0));
        ASSERT_EQ(Audio(Block(960, c.channels, 1000000, c.type, c.planar)).GetCode(), KTAVResult::Ok);
        const ndisim_audio_record sent = LastAudio();
        EXPECT_EQ(sent.frame.sample_rate, 48000);
        EXPECT_EQ(sent.frame.no_channels, static_cast<int>(c.channels));
        EXPECT_EQ(sent.frame.no_samples, 960);
        // Each plane holds 960 floats of four bytes. The stride is the same for 16-bit input,
        // because the samples are converted to float before sending.
        EXPECT_EQ(sent.frame.channel_stride_in_bytes, 3840);
        // 1000000 microseconds in units of 100 ns.
        EXPECT_EQ(sent.frame.timecode, 10000000);
        EXPECT_EQ(sent.frame.timestamp, 10000000);
        const std::vector<float> planes = mRuntime.AudioData(mRuntime.Counts().audios - 1);
        ASSERT_EQ(planes.size(), 960u * c.channels);
        for (uint32_t channel = 0; channel < c.channels; ++channel)
            for (int i : {0, 1, 959}) {
                // 16-bit samples are divided by 32768: sample 959 of channel 1 is 1959 and must
                // arrive as about 0.0598. Float samples must arrive unchanged. Neighbouring
                // channels lie at least 1000 / 65536, about 0.015, apart, so the tolerance of 1e-4
                // still exposes a swapped plane.
                const float expected = c.type == KTAVAudioSampleTypeFloat
                                           ? static_cast<float>(channel * 1000 + i) / 65536.0f
                                           : static_cast<float>((channel * 1000 + i) % 8192) / 32768.0f;
                EXPECT_NEAR(planes[channel * 960 + i], expected, 1e-4f) << channel << " " << i;
            }
    }
    EXPECT_EQ(mRuntime.Counts().rejected, 0) << mRuntime.LastError();
}

// The picture's and the sound's delivery threads share the sender's lock:
// both keep real time where the system grants it, or an ordinary one
// preempted while holding the lock stalls the other on a busy host.
TEST_F(KTAVSinkNDIUnitTest, BothSendingThreadsAskForRealTime)
{
    struct rlimit limit {};
    getrlimit(RLIMIT_RTPRIO, &limit);
    // Root may use real-time scheduling without a limit being set; other users need a limit above
    // 0.
    if (geteuid() != 0 && limit.rlim_cur == 0)
        GTEST_SKIP() << "real-time scheduling is not granted here";
    MakeSink();
    // Each send gets a thread of its own, because the sink changes the scheduling of the thread
    // that calls it. The policy is read on that same thread after the send, and the join makes the
    // result readable here.
    const auto policyAfter = [](const std::function<void()>& send) {
        int policy = -1;
        std::thread([&] {
            send();
            sched_param parameter{};
            pthread_getschedparam(pthread_self(), &policy, &parameter);
        }).join();
        return policy;
    };
    // Switched on only around the two sends, so that later tests in this process run with ordinary
    // threads again.
    PosixAllowRealTimeThreads(true);
    // The gate holds this picture back, since no sound has arrived, yet the thread must already
    // have been raised.
    const int video = policyAfter([this] { Video(Picture("NV12", 64, 32)); });
    const int audio = policyAfter([this] { Audio(Block(960, 2, 1000000, KTAVAudioSampleTypeFloat, false)); });
    PosixAllowRealTimeThreads(false);
    EXPECT_EQ(video, SCHED_RR);
    EXPECT_EQ(audio, SCHED_RR);
}

// A reset that makes no new sender leaves the sink without one until it is
// set up again: the count keeps its last value, the sends fail, and further
// resets try nothing.
TEST_F(KTAVSinkNDIUnitTest, AFailedReCreationFailsTheSendsUntilTheSinkIsSetUpAgain)
{
    MakeSink();
    OpenStartGate();
    mRuntime.SetFailCreate(true);
    mSink->SetShouldResetNDI(true);
    // This picture carries out the reset. The old sender is gone and no new one is made, but the
    // caller sees only the usual answer of a gate that has just been shut.
    EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(mSink->GetConnections(), 1);
    // The block completes the pair and passes the gate, so the missing sender now shows as
    // ErrNullPointer.
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::ErrNullPointer);
    const int64_t attempts = mRuntime.Counts().creates;

    // Creation would succeed from here on, which proves that the sink itself does not try again.
    mRuntime.SetFailCreate(false);
    mSink->SetShouldResetNDI(true);
    // The reset is still taken note of: the request is cleared and the gate shut. Only the
    // creation is left out, as the unchanged count below shows.
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_FALSE(mSink->GetShouldResetNDI());
    EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mRuntime.Counts().creates, attempts);
    EXPECT_EQ(mRuntime.Counts().live_senders, 0);

    mSink->Deinit();
    // Init is what makes a new sender. It leaves the sink Paused, so the sink has to be set
    // Running again before it takes buffers.
    ASSERT_EQ(mSink->Init().GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(mSink->SetUnitState(KTAVUnitStateRunning).Succeeded());
    EXPECT_EQ(mRuntime.Counts().live_senders, 1);
    // Sent at once, unlike the first block of a new sink: the gate was opened by the block and the
    // picture above, and setting the sink up again does not shut it.
    EXPECT_EQ(Audio(Block(960)).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Video(Picture("NV12", 64, 32)).GetCode(), KTAVResult::Ok);
}

} // namespace
