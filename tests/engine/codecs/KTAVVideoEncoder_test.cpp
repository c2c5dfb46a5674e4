// The video encoder base: its frame path, return path, frame-drop test,
// properties and debug file, driven through a recording encoder with fake
// scaler, converter and mixer units registered for each test.

#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/codecs/KTAVVideoEncoder.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/engine/codecs/CTestEncoderDataFolder.h"
#include "tests/support/CTestUnreadableFiles.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/TestWaitUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kVideoEncoderFilterType = 5;

// The tests here look at a frame's size, FourCC and times; the recording codec keeps the pointer
// and reads no pixels. Distinct timestamps are what tell one frame from another after a trip
// through a fake unit.
std::shared_ptr<KTAVVideoBuffer> MakeFrame(int32_t width, int32_t height, int64_t timestampUs, int64_t durationUs,
                                           KTAVFourCC fourCC = KTAVMakeFourCC("NV12"))
{
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), fourCC, 0, 60.0);
    auto frame = KTAVVideoBuffer::GetVideoBuffer_RAM("frame", format, 0, true);
    frame->SetTimestamp(KTAVTimestamp(timestampUs));
    frame->SetDuration(KTAVDuration(durationUs));
    return frame;
}

// An encoder whose codec keeps the frames it is given, with capability
// answers a test may change.
class RecordingEncoder : public KTAVTestEncoderCodec<> {
public:
    explicit RecordingEncoder(const KTAVFilterCreationDescriptor& descriptor, int32_t encoderType = 1)
        : KTAVTestEncoderCodec("RecordingEncoder", nullptr, descriptor, encoderType, 0)
    {
    }
    // The units are shut down while the mutex and the frame list still exist, since a frame on its
    // way back would use them. The qualified call names the version that runs in a destructor in
    // any case, and the check skips a unit that was never initialised or that a test has closed
    // already.
    ~RecordingEncoder() override
    {
        if (IsInitialized())
            RecordingEncoder::Deinit();
    }

    // The paused state is stored only after the base succeeded. It leaves the unit initialised but
    // not running, so frames are refused until a test sets the running state.
    KTAVResult Init() override
    {
        KTAVResult result = KTAVVideoEncoder::Init();
        if (result.Succeeded())
            StoreUnitState(KTAVUnitStatePaused);
        return result;
    }
    void Deinit() override
    {
        // The state goes first, so that a frame arriving during the teardown already finds a unit
        // that does not run.
        StoreUnitState(KTAVUnitStateUninitialized);
        KTAVVideoEncoder::Deinit();
    }
    // Frames can arrive from the test's own thread or by way of another unit, so the lists are
    // guarded. The duration is noted on arrival, apart from the frame: the frame is shared, and a
    // later change to it would alter what the test reads.
    KTAVResult EncodeFrame(const std::shared_ptr<KTAVVideoBuffer>& frame) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFrames.push_back(frame);
        mFrameDurations.push_back(frame->GetDuration().GetMicroseconds());
        mChanged.notify_all();
        return KTAVResult::Ok;
    }

    bool Supports1440p60(int32_t) override { return mSupports1440p60; }
    bool Supports1440p30(int32_t) override { return mSupports1440p30; }
    bool SupportsBFrames(int32_t) override { return mSupportsBFrames; }

    // The condition is tested before the first wait, so frames that came earlier count and no
    // wakeup can be missed. It answers false after 60 seconds, which turns a lost frame into a
    // failed assertion instead of a hang.
    bool WaitForFrames(size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mFrames.size() >= count; });
    }
    // A copy made under the lock, so a test can index it while more frames arrive. It does not
    // grow afterwards and has to be fetched again.
    std::vector<std::shared_ptr<KTAVVideoBuffer>> Frames()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFrames;
    }
    std::vector<int64_t> FrameDurations()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFrameDurations;
    }

    // These are read without the mutex, so a test should change them only while no other thread is
    // asking.
    bool mSupports1440p60 = true;
    bool mSupports1440p30 = true;
    bool mSupportsBFrames = true;

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::shared_ptr<KTAVVideoBuffer>> mFrames;
    std::vector<int64_t> mFrameDurations;
};

// Stands in for the video scaler: every picture comes out as a cleared NV12
// picture of 1920 x 1080 with the input's times.
class FakeScaler : public KTAVTestUnitBase<KTAVFilter> {
public:
    explicit FakeScaler(const KTAVFilterCreationDescriptor& descriptor)
        : KTAVTestUnitBase<KTAVFilter>("FakeScaler", nullptr, descriptor, 1, 1)
    {
    }
    KTAVResult Init() override { return InitPins(); }

protected:
    void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int, const KTAVMediaBufferPtr& buffer) override
    {
        // Neither the size nor the FourCC of the input is looked at, so a BGRA picture also comes
        // out as NV12. The times are carried over, which lets a test recognise the picture that
        // came back.
        auto scaled = MakeFrame(1920, 1080, buffer->GetTimestamp().GetMicroseconds(),
                                buffer->GetDuration().GetMicroseconds());
        WriteBufferToOutputPin(0, scaled);
    }
};

// Stands in for the video buffer converter: GPU pictures come out as RAM
// pictures of their format and times, RAM pictures unchanged.
class FakeConverter : public KTAVTestUnitBase<KTAVFilter> {
public:
    explicit FakeConverter(const KTAVFilterCreationDescriptor& descriptor)
        : KTAVTestUnitBase<KTAVFilter>("FakeConverter", nullptr, descriptor, 1, 1)
    {
    }
    KTAVResult Init() override { return InitPins(); }

protected:
    void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int, const KTAVMediaBufferPtr& buffer) override
    {
        auto video = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
        // The input is the default answer, so a buffer that is not video, for which the cast gives
        // null, also passes through unchanged. A GPU picture is replaced by a new RAM frame of the
        // same shape; its pixels are not downloaded.
        KTAVMediaBufferPtr out = buffer;
        if (video && video->IsGPUBuffer()) {
            const auto format = video->GetVideoFormat();
            out = MakeFrame(format->mWidth, format->mHeight, buffer->GetTimestamp().GetMicroseconds(),
                            buffer->GetDuration().GetMicroseconds(), format->mFourCC);
        }
        WriteBufferToOutputPin(0, out);
    }
};

class KTAVVideoEncoderTest : public KTAVManagerUnitsTest {
protected:
    // Makes a registration whose factory builds a new Fake for each request. The result is kept as
    // a member of the fixture, so that it covers the whole test.
    template <class Fake>
    static KTAVScopedUnitType Register(int32_t filterType)
    {
        return KTAVScopedUnitType::Filter(filterType, [](const KTAVFilterCreationDescriptor& descriptor) {
            return std::shared_ptr<KTAVFilter>(std::make_shared<Fake>(descriptor));
        });
    }

    std::shared_ptr<RecordingEncoder> MakeRunningEncoder()
    {
        // The order is fixed: Init leaves the unit paused, and only the running state lets frames
        // in.
        auto encoder = std::make_shared<RecordingEncoder>(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
        EXPECT_TRUE(encoder->Init().Succeeded());
        EXPECT_TRUE(encoder->SetUnitState(KTAVUnitStateRunning).Succeeded());
        return encoder;
    }

    // A picture of the configured size and FourCC on GPU 0 (a software GPU
    // environment must exist).
    static std::shared_ptr<KTAVVideoBuffer> MakeGPUFrame()
    {
        KTAVVideoFormat format(KTAVVideoFormat::MakeSize(1920, 1080), KTAVMakeFourCC("NV12"), 0, 60.0);
        return KTAVVideoBuffer::GetVideoBuffer_GPU("gpu", format, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault,
                                                   nullptr, 0);
    }

    CTestEncoderDataFolder data;
    // The encoder gets its helper units through these registrations, so they have to be there
    // before a test makes an encoder. They are fakes, so no real scaling or conversion takes part.
    KTAVScopedUnitType scaler = Register<FakeScaler>(2);
    KTAVScopedUnitType converter = Register<FakeConverter>(3);
    KTAVScopedUnitType mixer = KTAVScopedUnitType::Filter(4, [](const KTAVFilterCreationDescriptor&) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestFilter>("mixer", 4));
    });
};

TEST_F(KTAVVideoEncoderTest, FramesOfTheConfiguredSizeGoStraightToTheCodecAndOthersThroughTheScaler)
{
    auto encoder = MakeRunningEncoder();
    ASSERT_TRUE(encoder->GetVideoScaler());

    // A frame that fits is handed to the codec within the call, so it is first in the list. The
    // smaller one takes the way through the scaler, and the test has to wait for it.
    EXPECT_TRUE(encoder->PushVideoBuffer(MakeFrame(1920, 1080, 1000, 16667)).Succeeded());
    EXPECT_TRUE(encoder->PushVideoBuffer(MakeFrame(1280, 720, 2000, 16667)).Succeeded());
    ASSERT_TRUE(encoder->WaitForFrames(2));
    const auto frames = encoder->Frames();
    EXPECT_EQ(frames[0]->GetTimestamp().GetMicroseconds(), 1000);
    // The second came back from the scaler at the configured size.
    EXPECT_EQ(frames[1]->GetTimestamp().GetMicroseconds(), 2000);
    EXPECT_EQ(frames[1]->GetVideoFormat()->mWidth, 1920);
    // A frame in a FourCC the encoder does not take also goes to the scaler.
    EXPECT_TRUE(encoder->PushVideoBuffer(MakeFrame(1920, 1080, 3000, 16667, KTAVMakeFourCC("BGRA"))).Succeeded());
    ASSERT_TRUE(encoder->WaitForFrames(3));
    EXPECT_EQ(encoder->Frames()[2]->GetVideoFormat()->mFourCC, KTAVMakeFourCC("NV12"));
}

TEST_F(KTAVVideoEncoderTest, SkipFramesDropsEveryOtherFrameAndDoublesTheDurationOfTheRest)
{
    auto encoder = MakeRunningEncoder();
    encoder->SetBoolProperty(kKTAVPropSkipFramesEncoder, true);
    // The drop comes first: pictures one and three are answered with OkNoDataChanged, which is not
    // an error, and only picture two is encoded.
    KTAVMediaBufferPtr first = MakeFrame(1920, 1080, 0, 16667);
    EXPECT_EQ(encoder->InputMediaBufferReceived(nullptr, 0, first).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_TRUE(encoder->InputMediaBufferReceived(nullptr, 0, MakeFrame(1920, 1080, 16667, 16667)).Succeeded());
    EXPECT_EQ(encoder->InputMediaBufferReceived(nullptr, 0, MakeFrame(1920, 1080, 33333, 16667)).GetCode(),
              KTAVResult::OkNoDataChanged);
    ASSERT_EQ(encoder->Frames().size(), 1u);
    // The kept picture also covers the time of the one dropped before it, 2 x 16667 = 33334
    // microseconds, so the stream keeps its length. No wait is needed, as a frame that fits is
    // encoded within the call.
    EXPECT_EQ(encoder->FrameDurations()[0], 33334);
    EXPECT_EQ(encoder->GetLastInputDuration().GetMicroseconds(), 33334);
}

TEST_F(KTAVVideoEncoderTest, FramesAreRefusedUnlessTheUnitRuns)
{
    auto encoder = std::make_shared<RecordingEncoder>(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    const KTAVMediaBufferPtr frame = MakeFrame(1920, 1080, 0, 16667);
    // The same good frame is used throughout, so the answers depend on the unit alone: not
    // initialised before Init, then a wrong state while it is paused. Audio gets a code of its
    // own.
    EXPECT_EQ(encoder->InputMediaBufferReceived(nullptr, 0, frame).GetCode(), KTAVResult::ErrNotInitialized);
    ASSERT_TRUE(encoder->Init().Succeeded());
    EXPECT_EQ(encoder->InputMediaBufferReceived(nullptr, 0, frame).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(encoder->PushVideoBuffer(frame).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(encoder->PushAudioBuffer(frame).GetCode(), KTAVResult::ErrNoData);
    EXPECT_TRUE(encoder->Frames().empty());
}

TEST_F(KTAVVideoEncoderTest, TheReturnPathTakesOnlyTheEncodersOwnUnits)
{
    auto encoder = MakeRunningEncoder();
    // The stranger is given the scaler's filter type, 2, so being refused shows that the encoder
    // goes by the unit itself and not by its type.
    auto stranger = std::make_shared<KTAVTestFilter>("stranger", 2);
    const KTAVMediaBufferPtr frame = MakeFrame(1920, 1080, 0, 16667);
    EXPECT_EQ(encoder->ReceiveMediaBuffer(stranger, frame).GetCode(), KTAVResult::ErrUnknownUnit);
    EXPECT_EQ(encoder->ReceiveMediaBuffer(nullptr, frame).GetCode(), KTAVResult::ErrUnknownUnit);
    // Scaler output in a FourCC the encoder does not take is dropped.
    EXPECT_EQ(encoder->ReceiveMediaBuffer(encoder->GetVideoScaler(), MakeFrame(1920, 1080, 0, 1, KTAVMakeFourCC("BGRA"))).GetCode(),
              KTAVResult::ErrInvalidFormat);
    EXPECT_TRUE(encoder->ReceiveMediaBuffer(encoder->GetVideoScaler(), frame).Succeeded());
    // Four buffers were offered and one was recorded, so the refused ones did not reach the codec.
    EXPECT_EQ(encoder->Frames().size(), 1u);
}

TEST_F(KTAVVideoEncoderTest, AGPUFrameComesBackThroughTheDownloadConverterInRAM)
{
    // Declared before the encoder and the frame, so that it is destroyed after them and GPU
    // storage is not left without its environment.
    KTAVSoftwareGPUEnvironment gpu;
    auto encoder = MakeRunningEncoder();
    auto frame = MakeGPUFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(encoder->PushVideoBuffer(frame).Succeeded());
    ASSERT_TRUE(encoder->WaitForFrames(1));
    EXPECT_FALSE(encoder->Frames()[0]->IsGPUBuffer());
    // This frame needed only the way from GPU to RAM, so the converter for the other direction
    // does not exist.
    EXPECT_TRUE(encoder->GetDownloadConverter());
    EXPECT_FALSE(encoder->GetUploadConverter());
    encoder->Deinit();
    // Deinit lets go of the helper units, and both getters then answer null.
    EXPECT_FALSE(encoder->GetDownloadConverter());
    EXPECT_FALSE(encoder->GetVideoScaler());
}

// The frame's GPU id is read under a read lock of its storage: while another
// thread writes the picture, the frame waits and is not sent on.
TEST_F(KTAVVideoEncoderTest, AGPUFrameWaitsForItsStorageWriterBeforeItMoves)
{
    KTAVSoftwareGPUEnvironment gpu;
    auto encoder = MakeRunningEncoder();
    auto frame = MakeGPUFrame();
    ASSERT_TRUE(frame);
    std::atomic<bool> returned{false};
    // Declared outside the block because it may only be joined after the write lock is gone.
    // Joining inside would deadlock, with the worker waiting for the lock and this thread for the
    // worker.
    std::thread worker;
    {
        KTAVResult locked = KTAVResult::Ok;
        std::shared_ptr<KTAVBufferGPU> storage;
        KTAVMediaBufferWriteLock writer(frame, &storage, &locked);
        // This assertion comes before the thread starts. Once it runs, a fatal failure would leave
        // the test with a joinable thread and end the process, so the later checks inside the
        // block are EXPECT.
        ASSERT_TRUE(locked.Succeeded());
        worker = std::thread([&] {
            encoder->InputMediaBufferReceived(nullptr, 0, frame);
            returned.store(true);
        });
        // However long the writer holds on, nothing moves.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(returned.load());
        // The download converter is made on demand, so its absence shows that the frame had not
        // been sent on when the lock was still held.
        EXPECT_FALSE(encoder->GetDownloadConverter());
    }
    worker.join();
    ASSERT_TRUE(encoder->WaitForFrames(1));
    EXPECT_FALSE(encoder->Frames()[0]->IsGPUBuffer());
    encoder->Deinit();
}

TEST_F(KTAVVideoEncoderTest, FrameDropTestDropsThePicturesWhoseBitIsSet)
{
    struct Case {
        int64_t mask;
        int gopLength;
        int pictures;
        std::vector<int> dropped; // 1-based picture numbers counted from the first key frame
    };
    // The place in the GOP, counted from 1 and taken modulo 64, picks the bit. Mask 4 has bit 2,
    // which is the second picture of each GOP of 15: 2 and 17. Mask 3 has bits 0 and 1, which
    // pictures 64 and 65 reach in a GOP of 70. Picture 1 also falls on bit 1, but a key frame is
    // kept, which is why mask 3 drops nothing in GOPs of 15.
    const Case cases[] = {
        {0, 15, 30, {}},
        {4, 15, 30, {2, 17}},
        {3, 15, 30, {}},
        {3, 70, 66, {64, 65}},
    };
    for (const Case& c : cases) {
        // A new encoder for each case, because the place in the GOP is counted inside the unit
        // from call to call. The test needs no Init.
        auto encoder = std::make_shared<RecordingEncoder>(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
        encoder->SetIntProperty("(Dbg) Framedrop test", c.mask);
        std::vector<int> dropped;
        for (int picture = 1; picture <= c.pictures; ++picture)
            if (encoder->ShouldDropFrame((picture - 1) % c.gopLength == 0))
                dropped.push_back(picture);
        EXPECT_EQ(dropped, c.dropped) << "mask " << c.mask;
    }
}

TEST_F(KTAVVideoEncoderTest, PropertiesAndCapabilities)
{
    auto encoder = std::make_shared<RecordingEncoder>(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
    EXPECT_EQ(encoder->GetStringProperty("Video Encoder Preferred FourCC"), "NV12");
    EXPECT_EQ(encoder->GetStringProperty(kKTAVPropVideoEncoderCompression), "H264");
    EXPECT_FALSE(encoder->GetBoolProperty(kKTAVPropVideoEncoderSupportsHEVC));
    EXPECT_EQ(encoder->GetIntProperty(kKTAVPropVideoEncoderType), 1);
    EXPECT_EQ(encoder->GetIntProperty(kKTAVPropGPUID), -1);
    // Height and rate are judged together: 1080 lines fail at 25 and pass at 60, while 720 lines
    // fail at 60.
    EXPECT_FALSE(encoder->SupportsResolution(1, 1080, 25));
    EXPECT_FALSE(encoder->SupportsResolution(1, 720, 60));
    EXPECT_TRUE(encoder->SupportsResolution(1, 1080, 60));
    // The two 1440 line answers are separate, so taking away 60 pictures a second leaves 30 in
    // place.
    encoder->mSupports1440p60 = false;
    EXPECT_FALSE(encoder->SupportsResolution(1, 1440, 60));
    EXPECT_TRUE(encoder->SupportsResolution(1, 1440, 30));

    // The configuration property reads back what was written; absent keys keep their values.
    encoder->SetJsonProperty(kKTAVPropVideoEncoderConfiguration, R"({"gopLength": 30})");
    EXPECT_EQ(encoder->GetConfiguration().mGOPLength, 30);
    EXPECT_EQ(encoder->GetConfiguration().mWidth, 1920);
}

TEST_F(KTAVVideoEncoderTest, ConstructionWritesTheDebugFileAndReadsItsOverride)
{
    const std::string name = "RecordingEncoder.json";
    {
        // The object is needed only for its construction, which writes the file. With no override
        // in the folder yet, the setting is at its default, false.
        RecordingEncoder encoder(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
        EXPECT_FALSE(encoder.GetOnGPUConversionToNV12());
    }
    std::ifstream written(data.DataFolder() + "/" + name);
    const nlohmann::json json = nlohmann::json::parse(written);
    // Both sides are compared as parsed JSON, so spacing does not matter, but an extra key in the
    // file would fail the test.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"dbgOnGpuConversionToYUV": false})"));

    struct Case {
        const char* text;
        bool expected;
    };
    // Only well-formed JSON with a real boolean takes effect. A text that breaks off, a string in
    // place of the boolean and an empty file all leave the default, and none may throw out of the
    // constructor.
    for (const Case& c : {Case{R"({"dbgOnGpuConversionToYUV": true})", true},
                          Case{R"({"dbgOnGpuConversionToYUV": tr)", false},
                          Case{R"({"dbgOnGpuConversionToYUV": "yes"})", false}, Case{"", false}}) {
        // Truncating removes the text of the case before. The temporary stream closes at the end
        // of the statement, so the encoder on the next line reads a finished file.
        std::ofstream(data.OverridesFolder() + "/" + name, std::ios::trunc) << c.text;
        RecordingEncoder encoder(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
        EXPECT_EQ(encoder.GetOnGPUConversionToNV12(), c.expected) << c.text;
    }
}

// An overrides file that is not a regular file of a sensible size neither
// holds the construction nor is read: it is told and passed over.
TEST_F(KTAVVideoEncoderTest, AnOverrideThatIsNotARegularFileOfASensibleSizeIsToldAndPassedOver)
{
    const std::string path = data.OverridesFolder() + "/RecordingEncoder.json";
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        file.make(path);
        // The capture starts after the file was made and before the encoder is constructed, so it
        // holds what the construction logs.
        NSLogTestingCapture log;
        {
            RecordingEncoder encoder(KTAVFilterCreationDescriptor{kVideoEncoderFilterType, false});
            EXPECT_FALSE(encoder.GetOnGPUConversionToNV12()) << file.name;
        }
        // Comparing the whole list requires exactly one message, with the path and the reason for
        // this kind of file. A repeated or additional message would fail as well.
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the encoder overrides in " + path + ": " +
                                                           file.why + "; they are passed over"});
        // The next kind is made at the same path, so this one has to go first. The checks above
        // are EXPECT, so a failed one does not skip the removal.
        std::filesystem::remove(path);
    }
}

} // namespace
