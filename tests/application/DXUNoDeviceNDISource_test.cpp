// The placeholder sender over the stand-in NDI runtime on the manual clock:
// what it sends and when, the receiver count it notes, and what it leaves
// behind when it goes.

#include "application/DXUNoDeviceNDISource.h"
#include "engine/core/KTAVTimestamp.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/application/DXUApplicationTest.h"

#include <cstdint>
#include <vector>

namespace {

class DXUNoDeviceNDISourceTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        // Launch decisions left queued by earlier tests run while no runtime is in reach.
        mLoop.AdvanceMilliseconds(1100);
        setenv("NDI_RUNTIME_DIR_V3", mFolder.c_str(), 1);
        ASSERT_TRUE(mRuntime.IsOpen());
        mRuntime.Reset();
        mRuntime.SetReceivers(0);
    }

    // A picture whose first pixel tells it apart.
    static std::vector<uint8_t> Picture(size_t width, size_t height, uint8_t first)
    {
        std::vector<uint8_t> bytes(width * height * 4, 0x40);
        bytes[0] = first;
        return bytes;
    }
    ndisim_video_record LastVideo() const
    {
        ndisim_video_record record{};
        EXPECT_TRUE(mRuntime.Video(mRuntime.Counts().videos - 1, &record));
        return record;
    }

    CTestSavedEnvironment mRuntimeEnvironment{"NDI_RUNTIME_DIR_V3"};
    const std::string mFolder = std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";
    NDIRuntimeTesting mRuntime{mFolder};
};

TEST_F(DXUNoDeviceNDISourceTest, APictureIsSentAtOnceAsBGRAOfWidthTimesFourBytesAtOneFramePerSecond)
{
    auto source = std::make_shared<DXUNoDeviceNDISource>();
    ASSERT_TRUE(source->prepare());
    ASSERT_TRUE(source->sendTimer());
    EXPECT_EQ(mRuntime.Counts().live_senders, 1);
    // Prepared without a picture: the timer ticks and nothing goes out.
    mLoop.AdvanceMilliseconds(2000);
    EXPECT_EQ(mRuntime.Counts().videos, 0);

    const int64_t before = KTAVTimestamp::Now().GetMicroseconds() * 10;
    EXPECT_TRUE(source->sendBitmapData(Picture(1920, 1080, 0x11), CGSizeMake(1920, 1080)));
    const int64_t after = KTAVTimestamp::Now().GetMicroseconds() * 10;
    ASSERT_EQ(mRuntime.Counts().videos, 1);
    const ndisim_video_record record = LastVideo();
    EXPECT_EQ(record.frame.xres, 1920);
    EXPECT_EQ(record.frame.yres, 1080);
    EXPECT_EQ(record.frame.FourCC, uint32_t(NDIlib_FourCC_video_type_BGRA));
    EXPECT_EQ(record.frame.frame_rate_N, 1);
    EXPECT_EQ(record.frame.frame_rate_D, 1);
    EXPECT_FLOAT_EQ(record.frame.picture_aspect_ratio, 1.7777778f);
    EXPECT_EQ(record.frame.frame_format_type, NDIlib_frame_format_type_progressive);
    EXPECT_EQ(record.frame.line_stride_in_bytes, 7680);
    EXPECT_EQ(record.data_size, 8294400);
    EXPECT_FALSE(record.had_metadata);
    EXPECT_GE(record.frame.timecode, before);
    EXPECT_LE(record.frame.timecode, after);
    EXPECT_EQ(record.frame.timestamp, record.frame.timecode);
    EXPECT_EQ(mRuntime.VideoData(0).at(0), 0x11);

    // Then one frame per tick.
    mLoop.AdvanceMilliseconds(1000);
    EXPECT_EQ(mRuntime.Counts().videos, 2);
    mLoop.AdvanceMilliseconds(2000);
    EXPECT_EQ(mRuntime.Counts().videos, 4);

    // A new picture replaces the old one, at its own size.
    EXPECT_TRUE(source->sendBitmapData(Picture(1280, 720, 0x22), CGSizeMake(1280, 720)));
    EXPECT_EQ(LastVideo().frame.line_stride_in_bytes, 5120);
    EXPECT_EQ(LastVideo().data_size, 3686400);
    EXPECT_EQ(mRuntime.VideoData(mRuntime.Counts().videos - 1).at(0), 0x22);
}

TEST_F(DXUNoDeviceNDISourceTest, TheReceiverCountIsReadOnlyWhenAFrameIsSent)
{
    auto source = std::make_shared<DXUNoDeviceNDISource>();
    ASSERT_TRUE(source->prepare());
    mRuntime.SetReceivers(2);
    mLoop.AdvanceMilliseconds(1000);
    EXPECT_EQ(source->numConnections(), 0u);  // no picture, no send

    EXPECT_TRUE(source->sendBitmapData(Picture(64, 36, 1), CGSizeMake(64, 36)));
    EXPECT_EQ(source->numConnections(), 2u);
    mRuntime.SetReceivers(1);
    mLoop.AdvanceMilliseconds(999);
    EXPECT_EQ(source->numConnections(), 2u);
    mLoop.AdvanceMilliseconds(1);
    EXPECT_EQ(source->numConnections(), 1u);
    EXPECT_EQ(mRuntime.Counts().longest_timeout_ms, 0);

    // Every send reads it, whatever size the picture is said to have: the
    // sender checks nothing of the picture but that it has bytes (the
    // runtime refuses a frame of no size).
    mRuntime.SetReceivers(3);
    EXPECT_TRUE(source->sendBitmapData(Picture(64, 36, 1), CGSizeMake(0, 0)));
    EXPECT_EQ(source->numConnections(), 3u);
}

TEST_F(DXUNoDeviceNDISourceTest, ItsOwnPictureHandedOverAgainIsResent)
{
    auto source = std::make_shared<DXUNoDeviceNDISource>();
    ASSERT_TRUE(source->prepare());
    EXPECT_TRUE(source->sendBitmapData(Picture(64, 36, 7), CGSizeMake(64, 36)));
    const uint8_t* storage = source->placeholderData().data();
    EXPECT_TRUE(source->sendBitmapData(source->placeholderData(), CGSizeMake(64, 36)));
    EXPECT_EQ(source->placeholderData().data(), storage);
    EXPECT_EQ(mRuntime.Counts().videos, 2);
    EXPECT_EQ(mRuntime.VideoData(1).at(0), 7);
}

TEST_F(DXUNoDeviceNDISourceTest, UnpreparedOrWithoutARuntimeItKeepsThePictureAndSendsNothing)
{
    // Made only: the picture is kept, nothing loaded, nothing sent.
    auto made = std::make_shared<DXUNoDeviceNDISource>();
    EXPECT_FALSE(made->sendBitmapData(Picture(64, 36, 1), CGSizeMake(64, 36)));
    EXPECT_EQ(made->placeholderData().size(), 64u * 36u * 4u);
    EXPECT_EQ(mRuntime.Counts().creates, 0);

    // No runtime where the loader looks: prepare fails and starts no timer.
    setenv("NDI_RUNTIME_DIR_V3", mHome.Path("no-runtime").c_str(), 1);
    auto missing = std::make_shared<DXUNoDeviceNDISource>();
    EXPECT_FALSE(missing->prepare());
    EXPECT_FALSE(missing->sendTimer());
    EXPECT_FALSE(missing->sendBitmapData(Picture(64, 36, 1), CGSizeMake(64, 36)));
    mLoop.AdvanceMilliseconds(2000);
    EXPECT_EQ(missing->numConnections(), 0u);
    EXPECT_EQ(mRuntime.Counts().videos, 0);
}

TEST_F(DXUNoDeviceNDISourceTest, ReleasingItStopsTheTimerAndDestroysTheSender)
{
    auto source = std::make_shared<DXUNoDeviceNDISource>();
    ASSERT_TRUE(source->prepare());
    EXPECT_TRUE(source->sendBitmapData(Picture(64, 36, 1), CGSizeMake(64, 36)));
    std::weak_ptr<NSTimer> timer = source->sendTimer();
    source.reset();
    EXPECT_EQ(mRuntime.Counts().live_senders, 0);
    EXPECT_EQ(mRuntime.Counts().destroys, 1);
    mLoop.AdvanceMilliseconds(3000);
    EXPECT_EQ(mRuntime.Counts().videos, 1);
    EXPECT_TRUE(timer.expired());
}

} // namespace
