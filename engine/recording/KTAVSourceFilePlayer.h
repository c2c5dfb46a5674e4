#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/core/KTAVTimestamp.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "engine/units/KTAVSource.h"
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KTAVTimeshiftBufferInterfacePureVirtual;

// Engine time and sleeps as the file player sees them; tests step them.
class KTAVFilePlayerClock {
public:
    virtual ~KTAVFilePlayerClock() = default;
    virtual KTAVTimestamp Now() = 0;
    virtual void SleepMicroseconds(int64_t microseconds) = 0;
};

// The file player source (source type 12): plays a recording into the
// pipeline that owns it. Its reader thread reads compressed samples through
// the timeshift buffer interface, from a finished MP4 file through its own
// demultiplexer or, in a pipeline "Is For Timeshift", from the main
// recording's MP4 multiplexer while it writes; it hands video to the
// source's decoder and audio to an AAC decoder, whose output leaves on pin 1.
// Seeking, scrubbing, a refreshed still picture while paused and a pause at
// the end of the file; no looping.
class KTAVSourceFilePlayer : public KTAVSource {
public:
    using Reader = KTAVTimeshiftBufferInterfacePureVirtual;
    using ReaderFactory = std::function<std::shared_ptr<Reader>(KTAVSourceFilePlayer& player, bool forTimeshift)>;

    static constexpr int32_t kSourceType = 12;
    static constexpr int64_t kLeadMicroseconds = 200000;
    static constexpr int64_t kStartDelayMicroseconds = 20000;

    explicit KTAVSourceFilePlayer(KTAVSourceCreationDescriptor descriptor);
    ~KTAVSourceFilePlayer() override;

    // One entry: "File Player", source type 12, usage 1, no device path.
    static std::vector<KTAVSourceDescriptor> GetAvailableSources();

    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return true; }

    void SetPauseState(bool pause) override;
    bool GetPauseState() const override;
    void Deinit() override;
    // The source's pins, the video buffer converter, the AAC decoder into
    // pin 1 and the reader thread; Paused on success.
    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    double GetVideoFramerate() const override;
    KTCSizeInteger GetVideoSize() const override;
    bool GetSupportsHDRAsInput() const override;
    bool GetIsHDR() const override { return mHDR.load(); }
    KTAVResult ConfigureVideoDecoder(int32_t decoderType, const KTAVVideoFormat& format, bool force) override;

    // Stores the path; an existing file is probed for its HDR flag. The
    // reader thread opens it.
    void SetFilePath(const std::string& path);
    std::string GetFilePath() const;
    std::string GetFileName() const;
    int64_t GetFileDuration() const { return mFileDuration.load(); }
    int64_t GetMinimumPosition() const { return mMinimumPosition.load(); }
    int64_t GetCurrentPosition() const { return mCurrentPosition.load(); }
    int64_t GetMaximumPosition() const { return mMaximumPosition.load(); }
    // Kept within the readable part; a Paused player shows the picture there.
    void SetCurrentPosition(int64_t position);
    int64_t GetScrubbingMode() const { return mScrubbingMode.load(); }
    void SetScrubbingMode(int64_t mode);
    int64_t GetSeekRequest() const;
    int32_t GetPrerollCount() const { return mPrerollCount.load(); }

    // Two thirds of a frame in microseconds (integer steps); 0 for a rate
    // below 0.01 fps, which has no frame interval.
    static int64_t GetPacingFrameInterval(double frameRate);

    // Before CreateOutputPins: the clock, and the reader the thread opens
    // (a demultiplexer, or the recorder's read-back for timeshift).
    void SetClock(std::shared_ptr<KTAVFilePlayerClock> clock);
    void SetReaderFactory(ReaderFactory factory);
    // The reader for a pipeline "Is For Timeshift": the preview pipeline's
    // main recording's MP4 multiplexer; empty when a step fails.
    static std::shared_ptr<Reader> GetTimeshiftReader();

    static const KVCMap* GetPropertyList();

private:
    struct PassState;

    static int64_t ReaderThreadProc(void* user);
    void ReaderThread();
    void ReaderPass(Reader& reader, bool forTimeshift, PassState& pass);
    void ReadPositions(Reader& reader);
    void FlushDecoders();
    // At the end of the file: once the video decoder has taken every
    // picture it was handed (or after 2 s), it gives out the pictures it
    // still holds, so that the file's last pictures are shown too.
    void DrainVideoDecoder();
    bool DecoderHasOutput(int64_t count);
    KTAVResult ResumeDecoders();
    void SendVideo(const KTAVMediaBufferPtr& buffer);
    void CheckRendererSize();
    void RefreshPausedFrame();
    KTAVUnitPtr FindOwningUnit() const;
    KTAVVideoFormat GetVideoFormat() const;
    void SetVideoFormat(const KTAVVideoFormat& format);
    KTAVTimestamp Now() const;
    void Sleep(int64_t microseconds) const;
    void SetCurrentPositionUsec(int64_t position) { SetCurrentPosition(position); }
    void SetScrubbingModeValue(int64_t mode) { SetScrubbingMode(mode); }
    void SetFilePathValue(const std::string& path) { SetFilePath(path); }

    mutable CNoxThreadMutex mFormatMutex{true};
    KTAVVideoFormat mVideoFormat;
    std::atomic<bool> mHDR{false};
    mutable CNoxThreadMutex mPathMutex{true};
    std::string mFilePath;
    std::atomic<int64_t> mFileDuration{0};
    mutable CNoxThreadMutex mStateMutex{true};
    int64_t mSeekRequest = -1;
    std::atomic<int64_t> mMinimumPosition{0};
    std::atomic<int64_t> mCurrentPosition{0};
    std::atomic<int64_t> mMaximumPosition{0};
    std::atomic<int64_t> mScrubbingMode{0};
    KTAVUnitState mSavedPipelineState = KTAVUnitStateUninitialized;
    int64_t mScrubbingStart = -1;
    std::atomic<bool> mPrerollPending{false};
    std::atomic<int32_t> mPrerollCount{1};
    CNoxThreadMutex mRendererMutex{true};
    std::atomic<bool> mRefreshRunning{false};
    KTCSizeInteger mLastRendererSize{0, 0};
    mutable CNoxThreadMutex mDecoderMutex{true};
    KTAVUnitPtr mAACDecoder;
    std::atomic<int64_t> mNextVideoDue{-1};
    std::atomic<int64_t> mNextAudioDue{-1};
    CNoxThread mReaderThread{false};
    KTAVLogThrottle mSendLogThrottle{KTAVDuration(60000000), 2};
    std::shared_ptr<KTAVFilePlayerClock> mClock;
    ReaderFactory mReaderFactory;
};
