/*
 * Runs a KTAVSourceFilePlayer on invented samples and lets a test watch what reaches its decoders.
 * SetUp starts the manager and a pipeline; the test then calls MakePlayer or MakeRunningPlayer,
 * usually with a CFakeRecordingReader that supplies stamped samples through SetPosition, ReadVideo
 * and ReadAudio. Fake decoders registered under the real filter types count those samples in
 * OnBuffer, while CSteppedClock supplies the time and can freeze the other threads. Counters and
 * lists are atomic or locked where the test and the player's threads share them. TearDown takes
 * the player down before the pipeline that owns it.
 */
#pragma once

// The file player's surroundings for tests: the engine manager, a pipeline
// that owns the player, stand-ins for the decoders it makes (they count
// what they are given, at once, on the writer's thread), a reader of a
// made-up recording and a clock whose sleeps only move its time.

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/containers/KTAVTimeshiftBufferInterfacePureVirtual.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/recording/KTAVSourceFilePlayer.h"
#include "tests/engine/manager/KTAVManagerTest.h"
#include "tests/support/KTAVScopedPipelineUnits.h"
#include "tests/support/KTAVTestPipeline.h"
#include "tests/support/KTAVTestSourceUnits.h"
#include "tests/support/KTAVTestUnits.h"
#include "tests/support/TestWaitUntil.h"

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

// A decoder stand-in: every buffer written to its input counts as a decoded
// picture (key frames also as I-frames); it keeps the time stamps.
class CFakeDecoder final : public KTAVTestUnitBase<KTAVFilter> {
public:
    explicit CFakeDecoder(const KTAVFilterCreationDescriptor& descriptor)
        : KTAVTestUnitBase<KTAVFilter>("Fake Decoder", GetPropertyList(), descriptor, 1, 1)
    {
        SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModePassthrough);
    }
    KTAVResult Init() override { return InitPins(); }
    static const KVCMap* GetPropertyList()
    {
        // Built on the first call and then shared by all instances. It extends the base filter's
        // list, so the inherited properties stay available.
        static const KVCMap* map = KVCMapBuilder<CFakeDecoder>(KTAVFilter::GetPropertyList())
                                       .Int(kKTAVPropDecodedFrames, KVCPropertyAccessReadWrite, &CFakeDecoder::SetDecoded,
                                            &CFakeDecoder::GetDecoded)
                                       .Int(kKTAVPropDecodedIFrames, KVCPropertyAccessReadWrite,
                                            &CFakeDecoder::SetDecodedI, &CFakeDecoder::GetDecodedI)
                                       .Int(kKTAVPropDecodedFramesToIgnore, KVCPropertyAccessReadWrite,
                                            &CFakeDecoder::SetIgnore, &CFakeDecoder::GetIgnore)
                                       .Bool(kKTAVCmdFlush, KVCPropertyAccessReadWrite, &CFakeDecoder::SetFlush,
                                             &CFakeDecoder::GetFlush)
                                       .Build();
        return map;
    }
    void SetDecoded(int64_t v) { mDecoded = v; }
    int64_t GetDecoded() const { return mDecoded; }
    void SetDecodedI(int64_t v) { mDecodedI = v; }
    int64_t GetDecodedI() const { return mDecodedI; }
    // Kept only to be read back: OnBuffer counts every buffer whatever this value is.
    void SetIgnore(int64_t v) { mIgnore = v; }
    int64_t GetIgnore() const { return mIgnore; }
    // A flush forgets what was decoded.
    void SetFlush(bool v)
    {
        // Writing false is no flush and changes nothing.
        if (!v)
            return;
        ++mFlushes;
        // Only the decoded count restarts; mDecodedI, mTotal and the stamps go on. After 10
        // buffers, a flush and 3 more, GetDecoded gives 3 and mTotal 13.
        mDecoded = 0;
    }
    // A flush is over once SetFlush returns, so there is no lasting state to report.
    bool GetFlush() const { return false; }

    std::vector<int64_t> Stamps()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mStamps;
    }

    std::atomic<int64_t> mTotal{0};
    std::atomic<int64_t> mFlushes{0};

protected:
    void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int, const KTAVMediaBufferPtr& buffer) override
    {
        ++mTotal;
        ++mDecoded;
        if (buffer->IsKeyFrame())
            ++mDecodedI;
        // The lock covers just the list. As the counters rise first, a thread that sees mTotal at
        // 5 may briefly find four entries in Stamps.
        std::lock_guard<std::mutex> lock(mMutex);
        mStamps.push_back(buffer->GetTimestamp().GetMicroseconds());
    }

private:
    std::atomic<int64_t> mDecoded{0};
    std::atomic<int64_t> mDecodedI{0};
    std::atomic<int64_t> mIgnore{0};
    std::mutex mMutex;
    std::vector<int64_t> mStamps;
};

// A recording of video samples at a rate (a key frame every gop samples,
// the first of them keyFrameFrom) and 20 ms audio frames.
class CFakeRecordingReader final : public KTAVTimeshiftBufferInterfacePureVirtual {
public:
    // rate and gop must be above zero, as one divides a second and the other is a modulus. Zero
    // videoSamples makes an audio-only recording.
    CFakeRecordingReader(int videoSamples, double rate, int gop, int audioSamples, int keyFrameFrom = 0)
        : mVideoSamples(videoSamples),
          mRate(rate),
          mGop(gop),
          mAudioSamples(audioSamples),
          mKeyFrameFrom(keyFrameFrom)
    {
    }
    KTAVResult InitTimeshiftBufferInterface(const std::string&) override
    {
        mOpen = true;
        return KTAVResult::Ok;
    }
    void DeinitTimeshiftBufferInterface() override { mOpen = false; }
    bool IsTimeshiftBufferOpen() const override { return mOpen; }
    KTAVVideoFormat GetVideoFormat() const override
    {
        KTAVVideoFormat format;
        // An audio-only recording answers with a default-constructed format.
        if (mVideoSamples == 0)
            return format;
        format.mFourCC = KTAVMakeFourCC("H264");
        format.mWidth = 1280;
        format.mHeight = 720;
        format.mFrameRate = mRate;
        return format;
    }
    KTAVAudioFormat GetAudioFormat() const override { return KTAVAudioFormat(48000, 2, KTAVAudioSampleType{}, 3); }
    const void* GetCodecInfo() const override { return nullptr; }
    size_t GetCodecInfoSize() const override { return 0; }
    KTAVDuration GetTimeshiftOffset() const override { return KTAVDuration(0); }
    KTAVDuration GetRecordedDuration() const override
    {
        const int64_t video = mVideoSamples > 0 ? static_cast<int64_t>(mVideoSamples * FrameDuration()) : 0;
        // The longer track decides: 50 samples at 25 per second last 2000000 microseconds, 120
        // audio frames last 2400000, so the result is 2.4 s.
        return KTAVDuration(std::max<int64_t>(video, mAudioSamples * 20000));
    }
    // Moves both tracks to the key frame at or before the asked position and writes the time
    // really reached back into position. At rate 25 with a key frame every 10 samples, 630000
    // gives index 15, which steps back to 10; position becomes 400000 and audio continues at frame
    // 20.
    KTAVResult SetPosition(KTAVTimestamp& position) override
    {
        if (mVideoSamples == 0) {
            // Without video each audio frame is an entry point, so the position only selects a
            // frame, rounded down. It is left as asked, and mSeeks does not count the call.
            mNextAudio = static_cast<int>(position.GetMicroseconds() / 20000);
            Requested(position.GetMicroseconds());
            return KTAVResult::Ok;
        }
        // Noted before position is changed, so that Requests holds what the player asked for and
        // not where it landed.
        Requested(position.GetMicroseconds());
        int index = static_cast<int>(position.GetMicroseconds() / FrameDuration());
        // A position past the end is taken as the last sample before the search for a key frame
        // begins.
        index = std::min(index, mVideoSamples - 1);
        // Stops at sample 0 even if that is no key frame, as happens when keyFrameFrom lies after
        // the asked position.
        while (index > 0 && !IsKey(index))
            --index;
        mNextVideo = index;
        mNextAudio = static_cast<int>(index * FrameDuration() / 20000);
        position = KTAVTimestamp(static_cast<int64_t>(index * FrameDuration()));
        ++mSeeks;
        return KTAVResult::Ok;
    }
    KTAVResult ReadVideo(KTAVMediaBufferPtr& buffer) override
    {
        // The end is reported without moving on, so further reads give the same answer until
        // SetPosition goes back.
        if (mNextVideo >= mVideoSamples)
            return KTAVResult::ErrNoData;
        auto data = KTAVCompressedData::GetDataBuffer("video", 16, nullptr);
        if (!data)
            return KTAVResult::ErrInsufficientMemory;
        // Computed from the index rather than by adding durations, so cut fractions do not pile
        // up: at 30 per second sample 10 is at 333333, not 333330.
        data->SetTimestamp(KTAVTimestamp(static_cast<int64_t>(mNextVideo * FrameDuration())));
        data->SetDuration(KTAVDuration(static_cast<int64_t>(FrameDuration())));
        data->SetKeyFrame(IsKey(mNextVideo));
        ++mNextVideo;
        buffer = data;
        return KTAVResult::Ok;
    }
    KTAVResult ReadAudio(KTAVMediaBufferPtr& buffer) override
    {
        if (mNextAudio >= mAudioSamples)
            return KTAVResult::ErrNoData;
        auto data = KTAVCompressedData::GetDataBuffer("audio", 16, nullptr);
        if (!data)
            return KTAVResult::ErrInsufficientMemory;
        data->SetTimestamp(KTAVTimestamp(int64_t{20000} * mNextAudio));
        data->SetDuration(KTAVDuration(20000));
        ++mNextAudio;
        buffer = data;
        return KTAVResult::Ok;
    }
    KTAV_MP4::MP4Track& GetVideoTrack() override { return mVideoTrack; }
    KTAV_MP4::MP4Track& GetAudioTrack() override { return mAudioTrack; }
    KTAVResult ReadData(uint64_t, uint8_t*, uint64_t) override { return KTAVResult::ErrNotImplemented; }

    std::atomic<int> mSeeks{0};
    std::vector<int64_t> Requests()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequests;
    }
    bool WasRequested(int64_t position)
    {
        const auto requests = Requests();
        // Matches to the microsecond against the position asked for, not the key frame chosen.
        return std::find(requests.begin(), requests.end(), position) != requests.end();
    }

private:
    void Requested(int64_t position)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRequests.push_back(position);
    }
    std::mutex mMutex;
    std::vector<int64_t> mRequests;
    double FrameDuration() const { return 1000000.0 / mRate; }
    // With keyFrameFrom 3 and a gop of 10 the key frames are samples 3, 13 and 23. The first test
    // also keeps the modulo away from negative values.
    bool IsKey(int index) const { return index >= mKeyFrameFrom && (index - mKeyFrameFrom) % mGop == 0; }

    const int mVideoSamples;
    const double mRate;
    const int mGop;
    const int mAudioSamples;
    const int mKeyFrameFrom;
    std::atomic<bool> mOpen{false};
    // The read positions have no lock, so seeks and reads must not overlap.
    int mNextVideo = 0;
    int mNextAudio = 0;
    KTAV_MP4::MP4Track mVideoTrack{1};
    KTAV_MP4::MP4Track mAudioTrack{2};
};

// Sleeps move the clock and yield a little, so the reader thread does not
// spin. While held, the sleeps of every thread but the holder's wait.
class CSteppedClock final : public KTAVFilePlayerClock {
public:
    KTAVTimestamp Now() override { return KTAVTimestamp(mNow.load()); }
    void SleepMicroseconds(int64_t microseconds) override
    {
        // Moves before the check for a hold, so a thread that is then held has already added its
        // sleep to the clock.
        mNow += microseconds;
        std::unique_lock<std::mutex> lock(mMutex);
        // The holder is exempt; otherwise its own sleep would wait for a Release that only it may
        // be about to make.
        if (mHeld && std::this_thread::get_id() != mHolder) {
            ++mWaiting;
            // Wakes HoldOthers, which waits on the same condition for mWaiting to rise.
            mCondition.notify_all();
            mCondition.wait(lock, [this] { return !mHeld; });
            --mWaiting;
            return;
        }
        // The real pause runs unlocked, so it does not delay other sleepers, HoldOthers or
        // Release.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Holds the other threads and returns once one of them waits.
    void HoldOthers()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mHeld = true;
        mHolder = std::this_thread::get_id();
        // Needs another thread that calls SleepMicroseconds, or this never returns. Only one is
        // awaited; others may still be running until their next sleep.
        mCondition.wait(lock, [this] { return mWaiting > 0; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Threads held in SleepMicroseconds stay there until this is called, so each HoldOthers
        // needs its Release.
        mHeld = false;
        mCondition.notify_all();
    }
    std::atomic<int64_t> mNow{1000000000};

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mHeld = false;
    std::thread::id mHolder;
    int mWaiting = 0;
};

class FilePlayerFixture : public KTAVManagerTest {
protected:
    void SetUp() override
    {
        KTAVManagerTest::SetUp();
        mManager->Init();
        ASSERT_TRUE(mManager->IsInitialized());
        mPipeline = std::make_shared<KTAVTestPipeline>(2);
        mManager->AddPipeline(mPipeline);
        ASSERT_TRUE(mPipeline->InitPipeline(true).Succeeded());
        // Puts a file at the path the player is given. The temporary stream closes at the end of
        // the statement, so the text is written out before a player is made.
        std::ofstream(mHome.Path("clip.mp4")) << "not read: the test's reader stands in";
    }
    void TearDown() override
    {
        // A test may end without having made a player.
        if (mPlayer) {
            mPlayer->Deinit();
            mManager->ReleaseUnit(mPlayer);
            mPlayer.reset();
        }
        mPipeline->Deinit();
        mManager->RemovePipeline(mPipeline);
        mPipeline.reset();
        KTAVManagerTest::TearDown();
    }

    // A player owned by the pipeline, reading the reader (without one, the
    // file through the demultiplexer), with its pins made.
    void MakePlayer(std::shared_ptr<CFakeRecordingReader> reader, const std::string& file = "clip.mp4")
    {
        mReader = reader;
        mPlayer = std::make_shared<KTAVSourceFilePlayer>(KTAVSourceCreationDescriptor{});
        mPlayer->SetOwner(mPipeline);
        mManager->RegisterUnit(mPlayer);
        mPlayer->SetClock(mClock);
        // The factory hands out the same reader each time, so its counters and requests continue
        // if the player asks again.
        if (reader)
            mPlayer->SetReaderFactory([reader](KTAVSourceFilePlayer&, bool) { return reader; });
        mPlayer->SetFilePath(mHome.Path(file));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(mPlayer->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
        // Returns once the player reports a length, so a test can seek straight away.
        ASSERT_TRUE(TestWaitUntil([&] { return mPlayer->GetMaximumPosition() > 0; }));
    }

    // A player already Running when it is given its file: it opens it and
    // plays it from the start once, without a second seek.
    void MakeRunningPlayer(std::shared_ptr<CFakeRecordingReader> reader, const std::string& file = "clip.mp4")
    {
        mReader = reader;
        mPlayer = std::make_shared<KTAVSourceFilePlayer>(KTAVSourceCreationDescriptor{});
        mPlayer->SetOwner(mPipeline);
        mManager->RegisterUnit(mPlayer);
        mPlayer->SetClock(mClock);
        if (reader)
            mPlayer->SetReaderFactory([reader](KTAVSourceFilePlayer&, bool) { return reader; });
        ASSERT_TRUE(mPlayer->CreateOutputPins(KTAVPinQueueModePull).Succeeded());
        // The state is set before the path, the reverse of a player that is opened first and
        // started later. There is no wait here, so the test itself has to wait for what it
        // expects.
        mPlayer->SetUnitState(KTAVUnitStateRunning);
        mPlayer->SetStringProperty(kKTAVPropFilePath, mHome.Path(file));
    }

    std::shared_ptr<CFakeDecoder> VideoDecoder()
    {
        // Null when the slot is empty or holds some other kind of unit.
        return std::dynamic_pointer_cast<CFakeDecoder>(mPlayer->GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder));
    }
    std::shared_ptr<CFakeDecoder> AudioDecoder()
    {
        KTAVUnitPtr unit;
        // Type 21 is the one mAAC registers below. If nothing is found, unit stays null and so
        // does the result.
        mManager->FindFilter(21, unit, mPlayer, std::string());
        return std::dynamic_pointer_cast<CFakeDecoder>(unit);
    }

    static KTAVScopedUnitType FakeDecoder(int32_t type)
    {
        return KTAVScopedUnitType::Filter(type, [](const KTAVFilterCreationDescriptor& descriptor) {
            // The conversion fixes the lambda's return type as a pointer to the base filter.
            return std::shared_ptr<KTAVFilter>(std::make_shared<CFakeDecoder>(descriptor));
        });
    }

    KTAVScopedPipelineUnits mPipelineUnits;
    KTAVScopedUnitType mConverter{KTAVScopedUnitType::Filter(3, [](const KTAVFilterCreationDescriptor& d) {
        auto filter = std::make_shared<KTAVTestFilter>("Converter", d.filterType);
        filter->SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModePassthrough);
        return std::shared_ptr<KTAVFilter>(filter);
    })};
    KTAVScopedUnitType mAAC{FakeDecoder(21)};
    KTAVScopedUnitType mMainConcept{FakeDecoder(13)};
    KTAVScopedUnitType mVideoToolbox{FakeDecoder(20)};
    // Members are destroyed in reverse order, so these pointers go before the registrations above
    // them.
    std::shared_ptr<KTAVTestPipeline> mPipeline;
    std::shared_ptr<KTAVSourceFilePlayer> mPlayer;
    std::shared_ptr<CFakeRecordingReader> mReader;
    // Shared with the player, so a test that reads or moves this clock sees the player's own time.
    std::shared_ptr<CSteppedClock> mClock = std::make_shared<CSteppedClock>();
};
