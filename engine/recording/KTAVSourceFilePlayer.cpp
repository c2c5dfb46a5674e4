/*
 * Plays a recording, or the running timeshift buffer, as if it were a live source. A reader thread
 * takes compressed video and audio from a Reader, replaces their file times with due times on the
 * host clock and hands them to the decoders a little ahead of time. Control calls do not touch the
 * reader: they post a position in mSeekRequest, and ReaderPass carries it out. mStateMutex covers
 * seek and scrubbing state, mDecoderMutex the decoder units, while positions and due times are
 * atomics. CreateOutputPins starts the thread and Deinit stops it.
 */
#include "engine/recording/KTAVSourceFilePlayer.h"

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/codecs/KTAVVideoDecoder.h"
#include "engine/containers/KTAVDemultiplexerMP4.h"
#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/processing/HDRHandler.h"
#include "engine/recording/KTAVRecordingPipelineInterface.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <chrono>
#include <thread>

namespace {

constexpr int32_t kAACDecoderFilterType = 21;
constexpr int32_t kProcessorFilterType = 1;
constexpr int32_t kMP4MultiplexerFilterType = 12;
constexpr int32_t kVideoRendererSinkType = 3;
// Times are counted in microseconds throughout, so 1000 is one millisecond.
constexpr int64_t kMillisecond = 1000;
constexpr int64_t kOneSecond = 1000000;
constexpr int64_t kScrubbingSettleMicroseconds = 200000;
constexpr int64_t kRefreshWaitMicroseconds = 500000;
// How far beyond now FlushDecoders drops queued buffers. They are stamped ahead of the clock, so a
// limit of now would leave some of them in the queue.
constexpr int64_t kFlushAheadMicroseconds = 1200000;
// A file without video is paced in steps of one audio block.
constexpr int64_t kAudioOnlyInterval = 20000;

// The default clock. Reading the time and sleeping belong to one object so that a clock given to
// SetClock governs due times and waits alike.
class SteadyClock final : public KTAVFilePlayerClock {
public:
    KTAVTimestamp Now() override { return KTAVTimestamp::Now(); }
    void SleepMicroseconds(int64_t microseconds) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    }
};

// HEVC goes by two codes here, H265 and HEVC. SendVideo relies on this list when it treats
// whatever is not H264 as HEVC.
bool IsPlayableVideo(KTAVFourCC fourCC)
{
    return fourCC == KTAVMakeFourCC("H264") || fourCC == KTAVMakeFourCC("H265") || fourCC == KTAVMakeFourCC("HEVC");
}

// A width and height of 0 stand for a format not known yet; ReaderPass looks for them and then
// asks the reader.
KTAVVideoFormat EmptyVideoFormat()
{
    KTAVVideoFormat format;
    format.mWidth = 0;
    format.mHeight = 0;
    format.mFrameRate = 0.0;
    format.mAspectNumerator = 16;
    format.mAspectDenominator = 9;
    return format;
}

} // namespace

// What the reader thread remembers from one pass to the next. It lives on that thread's stack and
// is used by no other, so it needs no lock.
struct KTAVSourceFilePlayer::PassState {
    std::string openedPath;
    // Cleared by each seek and set by the next key frame. Until then pictures are not sent in
    // normal play, since they build on a key frame the decoder has not had.
    bool keyFrameSeen = false;
    // Keeps the pause at the end of the file from being repeated on every pass; a seek clears it.
    bool endHandled = false;
    // A file refused at its open is not opened again until the path changes.
    bool refused = false;
    // A copy of its own, made before the sent buffer gets its due time, so it still carries its
    // file position. Scrubbing sends clones of it.
    std::shared_ptr<KTAVCompressedData> lastKeyFrame;
    KTAVUnitState lastState = KTAVUnitStateUninitialized;
};

KTAVSourceFilePlayer::KTAVSourceFilePlayer(KTAVSourceCreationDescriptor descriptor)
    : KTAVSource("KTAVSourceFilePlayer", KTAVSourceFilePlayer::GetPropertyList(), descriptor, 2),
      mVideoFormat(EmptyVideoFormat()),
      mClock(std::make_shared<SteadyClock>())
{
    mReaderFactory = [](KTAVSourceFilePlayer&, bool forTimeshift) -> std::shared_ptr<Reader> {
        if (forTimeshift)
            return GetTimeshiftReader();
        // Positions as other players give them: from the edited start on.
        std::shared_ptr<KTAVDemultiplexerMP4> demux = KTAVDemultiplexerMP4::Create();
        demux->SetPresentsEdits(true);
        return demux;
    };
}

KTAVSourceFilePlayer::~KTAVSourceFilePlayer()
{
    // The reader thread works on this object through a raw pointer and must have ended before the
    // members go.
    mReaderThread.Stop(10000, false, false);
}

std::vector<KTAVSourceDescriptor> KTAVSourceFilePlayer::GetAvailableSources()
{
    return {KTAVSourceDescriptor(kSourceType, 1, "File Player", "", "")};
}

const KVCMap* KTAVSourceFilePlayer::GetPropertyList()
{
    // Built once, on the first call, and shared by all players. Entries with a null setter are the
    // read-only ones.
    static const KVCMap* map =
        KVCMapBuilder<KTAVSourceFilePlayer>(KTAVSource::GetPropertyList())
            .Double(kKTAVPropVideoFramerateFps, KVCPropertyAccessReadOnly, nullptr,
                    &KTAVSourceFilePlayer::GetVideoFramerate)
            .Size(kKTAVPropVideoSize, KVCPropertyAccessReadOnly, nullptr, &KTAVSourceFilePlayer::GetVideoSize)
            .String(kKTAVPropFilePath, KVCPropertyAccessReadWrite, &KTAVSourceFilePlayer::SetFilePathValue,
                    &KTAVSourceFilePlayer::GetFilePath)
            .String(kKTAVPropFileName, KVCPropertyAccessReadOnly, nullptr, &KTAVSourceFilePlayer::GetFileName)
            .Int(kKTAVPropFileDurationUsec, KVCPropertyAccessReadOnly, nullptr, &KTAVSourceFilePlayer::GetFileDuration)
            .Int(kKTAVPropMinimumPositionUsec, KVCPropertyAccessReadOnly, nullptr,
                 &KTAVSourceFilePlayer::GetMinimumPosition)
            .Int(kKTAVPropCurrentPositionUsec, KVCPropertyAccessReadWrite, &KTAVSourceFilePlayer::SetCurrentPositionUsec,
                 &KTAVSourceFilePlayer::GetCurrentPosition)
            .Int(kKTAVPropMaximumPositionUsec, KVCPropertyAccessReadOnly, nullptr,
                 &KTAVSourceFilePlayer::GetMaximumPosition)
            .Int(kKTAVPropScrubbingMode, KVCPropertyAccessReadWrite, &KTAVSourceFilePlayer::SetScrubbingModeValue,
                 &KTAVSourceFilePlayer::GetScrubbingMode)
            .Observer(kKTAVPropCommonObserver)
            .Build();
    return map;
}

void KTAVSourceFilePlayer::SetClock(std::shared_ptr<KTAVFilePlayerClock> clock)
{
    // A null clock brings the default one back. The reader thread reads mClock without a lock, so
    // a change belongs before CreateOutputPins.
    mClock = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

void KTAVSourceFilePlayer::SetReaderFactory(ReaderFactory factory)
{
    // An empty factory is ignored, which keeps the default. The factory is used once, after the
    // reader thread has found its pipeline, so a later change has no effect on a running player.
    if (factory)
        mReaderFactory = std::move(factory);
}

KTAVTimestamp KTAVSourceFilePlayer::Now() const
{
    return mClock->Now();
}

void KTAVSourceFilePlayer::Sleep(int64_t microseconds) const
{
    mClock->SleepMicroseconds(microseconds);
}

KTAVVideoFormat KTAVSourceFilePlayer::GetVideoFormat() const
{
    // A copy is returned under the lock, because the reader thread replaces the format while other
    // threads ask for it.
    CNoxThreadMutexLocker locker(mFormatMutex);
    return mVideoFormat;
}

void KTAVSourceFilePlayer::SetVideoFormat(const KTAVVideoFormat& format)
{
    CNoxThreadMutexLocker locker(mFormatMutex);
    mVideoFormat = format;
}

double KTAVSourceFilePlayer::GetVideoFramerate() const
{
    return GetVideoFormat().mFrameRate.GetRate();
}

KTCSizeInteger KTAVSourceFilePlayer::GetVideoSize() const
{
    const KTAVVideoFormat format = GetVideoFormat();
    return {format.mWidth, format.mHeight};
}

bool KTAVSourceFilePlayer::GetSupportsHDRAsInput() const
{
    const int32_t requested = 0;
    std::shared_ptr<KTAVGPUInterface> gpu;
    // Without a self pointer gpu stays null, and the decoder type is chosen without one.
    if (const KTAVUnitPtr self = const_cast<KTAVSourceFilePlayer*>(this)->GetSelf())
        KTAVManager::GetInstance()->GetGPUForUnit(self, &gpu);
    const int32_t type = GetVideoDecoderTypeForCodec(KTAVMakeFourCC("HEVC"), requested, gpu, kSourceType);
    return type >= 16 && type <= 19;
}

KTAVResult KTAVSourceFilePlayer::ConfigureVideoDecoder(int32_t decoderType, const KTAVVideoFormat& format, bool force)
{
    const KTAVResult result = KTAVSource::ConfigureVideoDecoder(decoderType, format, force);
    // Asked from the unit after the base class has configured it, not taken from the decoderType
    // argument. Types 13 and 16 get 12 priming copies of the key frame, others 6; SendVideo reads
    // the number.
    const int32_t unitType = GetDecoderUnitType();
    if (GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder))
        mPrerollCount.store(unitType == 13 || unitType == 16 ? 12 : 6);
    return result;
}

void KTAVSourceFilePlayer::SetPauseState(bool pause)
{
    {
        CNoxThreadMutexLocker locker(mStateMutex);
        // During scrubbing the pipeline runs only to show pictures. The wish to pause or play is
        // therefore noted in mSavedPipelineState, which SetScrubbingMode puts into effect when
        // scrubbing ends and GetPauseState reports until then.
        if (mScrubbingMode.load() == 1)
            mSavedPipelineState = pause ? KTAVUnitStatePaused : KTAVUnitStateRunning;
    }
    KTAVSource::SetPauseState(pause);
}

bool KTAVSourceFilePlayer::GetPauseState() const
{
    CNoxThreadMutexLocker locker(mStateMutex);
    if (mScrubbingMode.load() == 1)
        return mSavedPipelineState == KTAVUnitStatePaused;
    return GetUnitState() == KTAVUnitStatePaused;
}

// Stores the path for ReaderPass, which compares it with the one it opened. The rest only probes
// the file for HDR with a demultiplexer of its own, so the playing reader is not disturbed. A file
// that does not exist or is empty is not probed, but its path stays set.
void KTAVSourceFilePlayer::SetFilePath(const std::string& path)
{
    {
        CNoxThreadMutexLocker locker(mPathMutex);
        mFilePath = path;
    }
    if (!NoxFile_Exists(path) || NoxFile_GetSize(path) <= 0)
        return;
    std::shared_ptr<KTAVDemultiplexerMP4> probe = KTAVDemultiplexerMP4::Create();
    if (probe->InitTimeshiftBufferInterface(path).Succeeded()) {
        // SendVideo applies the same test, a colour value of 2020, to the format being played.
        mHDR.store(probe->GetVideoFormat().mColorValue == 2020);
        // The detection decides for the new file at once, not after its window.
        if (const std::shared_ptr<HDRHandler> handler = GetHDRHandlerReference())
            handler->TriggerDetection();
    }
    probe->DeinitTimeshiftBufferInterface();
}

std::string KTAVSourceFilePlayer::GetFilePath() const
{
    CNoxThreadMutexLocker locker(mPathMutex);
    return mFilePath;
}

std::string KTAVSourceFilePlayer::GetFileName() const
{
    const std::string path = GetFilePath();
    const size_t slash = path.rfind('/');
    // "/a/b.mp4" gives "b.mp4"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int64_t KTAVSourceFilePlayer::GetSeekRequest() const
{
    CNoxThreadMutexLocker locker(mStateMutex);
    // A value of -1 means that no seek is waiting.
    return mSeekRequest;
}

// Two thirds of a frame's duration in microseconds, the longest a normal pass sleeps. For 25
// frames per second: 2500 hundredths, 100000000 / 2500 = 40000, / 3 = 13333, * 2 = 26666. Rates
// below 0.01 come to 0 hundredths and return 0, which also avoids the division by zero; ReaderPass
// refuses such a file.
int64_t KTAVSourceFilePlayer::GetPacingFrameInterval(double frameRate)
{
    const int64_t hundredths = static_cast<int64_t>(frameRate * 100.0);
    if (hundredths <= 0)
        return 0;
    return ((100000000 / hundredths) / 3) * 2;
}

void KTAVSourceFilePlayer::SetCurrentPosition(int64_t position)
{
    position = std::max(position, mMinimumPosition.load());
    const int64_t maximum = mMaximumPosition.load();
    // The maximum itself has no picture, so the target moves one frame back: with a maximum of 10
    // s at 25 frames per second, 9.96 s.
    if (position >= maximum)
        position = maximum - KTAVVideoFrameRateFpsExact(GetVideoFormat().mFrameRate.GetRate()).GetFrameDuration().GetMicroseconds();
    {
        // Position and request change together, since the reader thread takes the request and
        // writes the position under the same lock. A second call before that simply replaces the
        // first request.
        CNoxThreadMutexLocker locker(mStateMutex);
        mCurrentPosition.store(position);
        mSeekRequest = position;
    }
    // A paused player runs just long enough to show the picture there.
    if (GetUnitState() == KTAVUnitStatePaused && mScrubbingMode.load() != 1) {
        // Old pictures are dropped first, and the flag makes the next SendVideo prime the decoder
        // with copies of a key frame.
        FlushDecoders();
        mPrerollPending.store(true);
        // Switching on saves the owner's state, sets it running and waits 200 ms; switching off
        // puts the saved state back, so the player ends up paused again.
        SetScrubbingMode(1);
        SetScrubbingMode(0);
    }
}

KTAVUnitPtr KTAVSourceFilePlayer::FindOwningUnit() const
{
    const std::string ownerID = GetOwnerID();
    return ownerID.empty() ? nullptr : KTAVManager::GetInstance()->FindUnitByID(ownerID);
}

void KTAVSourceFilePlayer::SetScrubbingMode(int64_t mode)
{
    CNoxThreadMutexLocker locker(mStateMutex);
    // Without this return a second switch to 1 would save the Running state set by the first, and
    // the pause would be lost when scrubbing ends.
    if (mScrubbingMode.load() == mode)
        return;
    const KTAVUnitPtr owner = FindOwningUnit();
    if (mode == 1) {
        mScrubbingMode.store(1);
        mScrubbingStart = Now().GetMicroseconds();
        if (owner) {
            mSavedPipelineState = owner->GetUnitState();
            owner->SetUnitState(KTAVUnitStateRunning);
            Sleep(kScrubbingSettleMicroseconds);
        }
        return;
    }
    if (owner)
        owner->SetUnitState(mSavedPipelineState == KTAVUnitStateRunning ? KTAVUnitStateRunning : KTAVUnitStatePaused);
    mScrubbingMode.store(mode);
}

// Empties the decoders' input and starts their counters afresh. ReaderPass calls it while holding
// mStateMutex, so mDecoderMutex is taken inside that one.
void KTAVSourceFilePlayer::FlushDecoders()
{
    CNoxThreadMutexLocker locker(mDecoderMutex);
    const KTAVTimestamp before(Now().GetMicroseconds() + kFlushAheadMicroseconds);
    const KTAVUnitPtr decoder = GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder);
    if (decoder) {
        if (auto pin = decoder->GetInputPin(0))
            pin->DropBuffersBefore(before);
    }
    if (mAACDecoder) {
        if (auto pin = mAACDecoder->GetInputPin(0))
            pin->DropBuffersBefore(before);
        mAACDecoder->SetBoolProperty(kKTAVCmdFlush, true);
    }
    // The due times begin anew after a seek, so the pipeline's processor, if there is one, has to
    // give up its old time base.
    KTAVUnitPtr pipeline;
    KTAVUnitPtr processor;
    KTAVManager* manager = KTAVManager::GetInstance();
    if (manager->FindPipelineForUnit(GetSelf(), pipeline).Succeeded()
        && manager->FindFilter(kProcessorFilterType, processor, pipeline, std::string()).Succeeded() && processor)
        processor->SetBoolProperty(kKTAVCmdResetTimeBase, true);
    // DecoderHasOutput compares these counters. Set to 0, they tell only of pictures decoded since
    // this flush.
    if (decoder) {
        decoder->SetIntProperty(kKTAVPropDecodedFrames, 0);
        decoder->SetIntProperty(kKTAVPropDecodedIFrames, 0);
    }
}

void KTAVSourceFilePlayer::DrainVideoDecoder()
{
    KTAVUnitPtr decoder;
    {
        // Only the pointer is fetched under the lock; the wait below can take two seconds and must
        // not block the other users of the decoder.
        CNoxThreadMutexLocker locker(mDecoderMutex);
        decoder = GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder);
    }
    auto* video = dynamic_cast<KTAVVideoDecoder*>(decoder.get());
    if (video == nullptr)
        return;
    // A decoder that holds pictures back for its reordering gives the last
    // ones out only when told that no more input follows.
    const std::shared_ptr<KTAVUnitInputPin> input = decoder->GetInputPin(0);
    const std::shared_ptr<KTAVQueueInterface> queue = input ? input->GetQueue() : nullptr;
    constexpr int kDrainPolls = 200;
    // The flush has to follow the last queued buffer, so the queue gets up to 200 polls of 10 ms
    // to run empty. A stop request ends the wait at once, so that stopping the thread is not held
    // up.
    for (int poll = 0; queue && queue->GetBufferCount() > 0 && poll < kDrainPolls; ++poll) {
        if (mReaderThread.IsStopRequested())
            return;
        Sleep(10 * kMillisecond);
    }
    video->Flush(true);
}

// True when more than count pictures and more than count key pictures have come out since the last
// flush. ReaderPass asks with 0 before it takes the next seek, and with 1 to know when scrubbing
// has shown enough.
bool KTAVSourceFilePlayer::DecoderHasOutput(int64_t count)
{
    CNoxThreadMutexLocker locker(mDecoderMutex);
    const KTAVUnitPtr decoder = GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder);
    return IsInitialized() && decoder && decoder->GetIntProperty(kKTAVPropDecodedIFrames) > count
        && decoder->GetIntProperty(kKTAVPropDecodedFrames) > count;
}

KTAVResult KTAVSourceFilePlayer::ResumeDecoders()
{
    const KTAVUnitPtr decoder = GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder);
    if (!decoder)
        return KTAVResult::ErrInvalidState;
    // Noted before the loop changes the state. ReaderPass takes Ok, meaning the decoder was not
    // running, as the sign of a resume; OkNoDataChanged means nothing had to be done.
    const KTAVResult result = decoder->GetUnitState() == KTAVUnitStateRunning ? KTAVResult::OkNoDataChanged
                                                                              : KTAVResult::Ok;
    KTAVUnitPtr aac;
    {
        CNoxThreadMutexLocker locker(mDecoderMutex);
        aac = mAACDecoder;
    }
    for (const KTAVUnitPtr& unit : {decoder, aac, GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoBufferConverter)}) {
        if (unit && unit->GetUnitState() == KTAVUnitStatePaused)
            unit->SetUnitState(KTAVUnitStateRunning);
    }
    return result;
}

// Hands one compressed picture to the video decoder, which is created on the first playable one
// because the codec is not known earlier. Pictures of other codecs are dropped.
void KTAVSourceFilePlayer::SendVideo(const KTAVMediaBufferPtr& buffer)
{
    CNoxThreadMutexLocker locker(mDecoderMutex);
    const KTAVVideoFormat format = GetVideoFormat();
    if (!IsPlayableVideo(format.mFourCC))
        return;
    mHDR.store(format.mColorValue == 2020);
    if (!GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder)) {
        const bool hevc = format.mFourCC != KTAVMakeFourCC("H264");
        const KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
        const int32_t type =
            hevc ? settings.videoDecoderPlayer.decoderTypeHEVC : settings.videoDecoderPlayer.decoderTypeH264;
        ConfigureVideoDecoder(type, format, false);
    }
    const KTAVUnitPtr decoder = GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder);
    if (!decoder)
        return;
    const std::shared_ptr<KTAVUnitInputPin> input = decoder->GetInputPin(0);
    if (!input)
        return;
    // Reads and clears the flag in one step, so that one request primes the decoder once.
    if (!mPrerollPending.exchange(false)) {
        input->AddBuffer(buffer);
        return;
    }
    // The decoder is primed with copies of the key frame, whose pictures it discards.
    const int32_t copies = mPrerollCount.load();
    decoder->SetIntProperty(kKTAVPropDecodedFramesToIgnore, copies);
    auto compressed = std::dynamic_pointer_cast<KTAVCompressedData>(buffer);
    for (int32_t i = 0; i < copies; ++i) {
        std::shared_ptr<KTAVCompressedData> copy;
        // Each copy carries its own timestamp, hence a clone for each. With 6 copies they are
        // stamped from the next due time to 5 ms after it.
        if (!compressed || !compressed->Clone(&copy).Succeeded() || !copy)
            break;
        copy->SetTimestamp(KTAVTimestamp(mNextVideoDue.load() + i * kMillisecond));
        input->AddBuffer(copy);
    }
}

// The maximum is a position, not a length: with an offset of 5 s and 65 s recorded, positions run
// from 5 s to 65 s and the duration is 60 s. A file is read once when opened, a timeshift buffer
// on each pass, as its limits move during recording.
void KTAVSourceFilePlayer::ReadPositions(Reader& reader)
{
    if (!reader.IsTimeshiftBufferOpen())
        return;
    const int64_t minimum = reader.GetTimeshiftOffset().GetMicroseconds();
    const int64_t maximum = reader.GetRecordedDuration().GetMicroseconds();
    mMinimumPosition.store(minimum);
    mMaximumPosition.store(maximum);
    mFileDuration.store(maximum - minimum);
}

// Has the picture of a paused player sent again when the renderer's size changes, since no further
// picture would come by itself. It is called on every reader pass that gets this far, so it leaves
// early when not paused or while scrubbing.
void KTAVSourceFilePlayer::CheckRendererSize()
{
    if (GetUnitState() != KTAVUnitStatePaused || mScrubbingMode.load() == 1)
        return;
    CNoxThreadMutexLocker locker(mRendererMutex);
    KTAVUnitPtr pipeline;
    KTAVUnitPtr renderer;
    KTAVManager* manager = KTAVManager::GetInstance();
    if (!manager->FindPipelineForUnit(GetSelf(), pipeline).Succeeded()
        || !manager->FindSink(kVideoRendererSinkType, renderer, pipeline, std::string()).Succeeded() || !renderer)
        return;
    const KTCSizeInteger size = renderer->GetSizeProperty(kKTAVPropVideoRendererSize);
    if (size.width == mLastRendererSize.width && size.height == mLastRendererSize.height)
        return;
    // The first size found is only remembered; there is nothing to compare it with.
    const bool hadSize = mLastRendererSize.width != 0 || mLastRendererSize.height != 0;
    mLastRendererSize = size;
    if (!hadSize)
        return;
    // The refresh waits for work that the reader thread has to do. Run here, on that very thread,
    // it would wait for itself, so it gets a thread of its own. The captured pointer keeps the
    // player alive until it is done.
    auto self = std::static_pointer_cast<KTAVSourceFilePlayer>(GetSelf());
    if (self)
        std::thread([self] { self->RefreshPausedFrame(); }).detach();
}

void KTAVSourceFilePlayer::RefreshPausedFrame()
{
    // While this is set, ReaderPass keeps working although the player is paused, sends pictures
    // without waiting for a key frame and leaves the seek request alone.
    mRefreshRunning.store(true);
    SetCurrentPosition(mCurrentPosition.load());
    const int64_t returned = Now().GetMicroseconds();
    auto waited = [&] { return Now().GetMicroseconds() - returned >= kRefreshWaitMicroseconds; };
    // First waits for scrubbing to begin, then for it to end. Both loops count from the same
    // moment, so together they take about 500 ms at most.
    while (mScrubbingMode.load() != 1 && !waited())
        Sleep(10 * kMillisecond);
    while (mScrubbingMode.load() == 1 && !waited())
        Sleep(10 * kMillisecond);
    {
        CNoxThreadMutexLocker locker(mStateMutex);
        // The request posted by SetCurrentPosition was not carried out during the refresh. It is
        // withdrawn, or the reader would seek once the refresh is over.
        mSeekRequest = -1;
    }
    mRefreshRunning.store(false);
}

// Finds the multiplexer of the preview pipeline's main recording and offers it as a Reader. When a
// step fails the answer is null, and the reader thread then ends.
std::shared_ptr<KTAVSourceFilePlayer::Reader> KTAVSourceFilePlayer::GetTimeshiftReader()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    const KTAVUnitPtr preview = manager->GetPreviewPipeline();
    auto* recordings = dynamic_cast<KTAVRecordingPipelineInterface*>(preview.get());
    if (recordings == nullptr)
        return nullptr;
    KTAVUnitPtr multiplexer;
    if (!manager->FindFilter(kMP4MultiplexerFilterType, multiplexer, preview, recordings->GetMainRecordingID())
             .Succeeded()
        || !multiplexer)
        return nullptr;
    auto* reader = dynamic_cast<Reader*>(multiplexer.get());
    // Shares ownership with the multiplexer while pointing at its Reader part, so the unit lives
    // as long as the reader is in use.
    return reader != nullptr ? std::shared_ptr<Reader>(multiplexer, reader) : nullptr;
}

// Sets up the buffer converter and the AAC decoder before the reader thread starts, because that
// thread uses them. The AAC decoder's output is connected back to the player. Each step runs only
// if the one before succeeded.
KTAVResult KTAVSourceFilePlayer::CreateOutputPins(KTAVPinQueueMode mode)
{
    KTAVResult result = KTAVSource::CreateOutputPins(mode);
    if (result.Succeeded()) {
        CNoxThreadMutexLocker locker(mDecoderMutex);
        result = CreateVideoBufferConverter(nullptr);
        if (result.Succeeded()) {
            KTAVUnitPtr aac;
            result = KTAVManager::GetInstance()->CreateFilter(KTAVFilterCreationDescriptor{kAACDecoderFilterType, false},
                                                              aac, GetSelf(), false);
            if (result.Succeeded() && aac) {
                result = aac->CreatePins(KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough);
                if (result.Succeeded())
                    result = aac->ConnectOutputPin(0, GetSelfAsDelegate());
                // Kept even when its pins or its connection failed, so that Deinit finds the unit
                // and releases it.
                mAACDecoder = aac;
            }
        }
    }
    // Paused is stored before the reader thread runs: its first decoder
    // creation pauses the player and puts back the state it found, which
    // could otherwise be the Uninitialized one, leaving the player deaf to
    // seeks and pauses.
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    if (result.Succeeded() && !mReaderThread.Start(&KTAVSourceFilePlayer::ReaderThreadProc, this,
                                                   "KTAVSourceFilePlayer::ReaderThread"))
        result = KTAVResult::ErrUnknown;
    // Undoes whatever part was set up. The locker above has gone out of scope by now, and Deinit
    // takes mDecoderMutex itself.
    if (!result.Succeeded())
        Deinit();
    return result;
}

void KTAVSourceFilePlayer::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    // Comes before mDecoderMutex is taken: the reader thread needs that mutex as well and could
    // not finish while it is held here.
    mReaderThread.Stop(10000, false, false);
    {
        CNoxThreadMutexLocker locker(mDecoderMutex);
        if (mAACDecoder) {
            KTAVManager* manager = KTAVManager::GetInstance();
            // The manager is told to release the unit only if this player is its owner.
            if (mAACDecoder->GetOwnerID() == GetObjectID())
                manager->ReleaseUnit(mAACDecoder);
            mAACDecoder->Deinit();
            mAACDecoder.reset();
        }
    }
    KTAVSource::Deinit();
}

int64_t KTAVSourceFilePlayer::ReaderThreadProc(void* user)
{
    static_cast<KTAVSourceFilePlayer*>(user)->ReaderThread();
    return 0;
}

// Waits until the player is part of an initialized pipeline, since the pipeline decides between a
// file and the timeshift buffer. Then it gets one reader, which serves until the stop request.
void KTAVSourceFilePlayer::ReaderThread()
{
    KTAVManager* manager = KTAVManager::GetInstance();
    KTAVUnitPtr pipeline;
    while (!mReaderThread.IsStopRequested()) {
        if (manager->FindPipelineForUnit(GetSelf(), pipeline).Succeeded() && pipeline && pipeline->IsInitialized())
            break;
        // A pipeline found but not yet initialized must not remain here: after the loop, null
        // means that the thread was stopped before a pipeline was ready.
        pipeline.reset();
        Sleep(50 * kMillisecond);
    }
    if (!pipeline)
        return;
    const bool forTimeshift = pipeline->GetBoolProperty(kKTAVPropIsForTimeshift);
    std::shared_ptr<Reader> reader = mReaderFactory(*this, forTimeshift);
    if (!reader)
        return;

    const int64_t start = Now().GetMicroseconds() + kStartDelayMicroseconds;
    // Sound and picture get the same first due time, which lines them up with each other.
    mNextVideoDue.store(start);
    mNextAudioDue.store(start);
    PassState pass;
    // Taken from the present state, so that the first pass does not mistake it for a change.
    pass.lastState = GetUnitState();
    while (!mReaderThread.IsStopRequested())
        ReaderPass(*reader, forTimeshift, pass);
    reader->DeinitTimeshiftBufferInterface();
}

// One round of the reader thread. In order: notice a new path, open the file, resume decoders,
// note a change of state, carry out a waiting seek, send at most one video and one audio buffer,
// and sleep according to what is due next. The seek has to come before the reading, because it
// sets the reader's position and both due times used further down. Early returns sleep first when
// there is nothing to do, which keeps the loop from spinning.
void KTAVSourceFilePlayer::ReaderPass(Reader& reader, bool forTimeshift, PassState& pass)
{
    const int64_t passStart = Now().GetMicroseconds();
    const std::string path = GetFilePath();
    if (path != pass.openedPath) {
        SetVideoFormat(EmptyVideoFormat());
        mFileDuration.store(0);
        CNoxThreadMutexLocker locker(mStateMutex);
        mSeekRequest = -1;
        mMinimumPosition.store(0);
        mCurrentPosition.store(0);
        mMaximumPosition.store(0);
        pass.refused = false;
    }

    bool newlyOpened = false;
    if (!reader.IsTimeshiftBufferOpen() && !pass.refused && NoxFile_Exists(path)) {
        if (!reader.InitTimeshiftBufferInterface(path).Succeeded()) {
            // The file exists but cannot be opened yet; it is tried again after a second.
            Sleep(kOneSecond);
            return;
        }
        pass.openedPath = path;
        const KTAVVideoFormat format = reader.GetVideoFormat();
        // With an interval of 0 the wait at the end of the pass would not sleep at all. A format
        // code of 0 means no video, and such a file is paced by its sound instead.
        if (format.mFourCC != 0 && GetPacingFrameInterval(format.mFrameRate.GetRate()) == 0) {
            // No frame interval to pace by: the file is not played.
            KTAVResult(KTAVResult::ErrInvalidFormat).Log("PLAYER: frame rate %f of %s refused",
                                                         format.mFrameRate.GetRate(), path.c_str());
            reader.DeinitTimeshiftBufferInterface();
            pass.refused = true;
            return;
        }
        SetVideoFormat(format);
        if (!forTimeshift)
            ReadPositions(reader);
        CNoxThreadMutexLocker locker(mStateMutex);
        mCurrentPosition.store(0);
        // Playback starts through the ordinary seek path. newlyOpened lets this request through
        // although no decoder has given out a picture yet.
        mSeekRequest = 0;
        newlyOpened = true;
    }

    const bool resumed = ResumeDecoders().GetCode() == KTAVResult::Ok;
    bool becameRunning = false;
    const KTAVUnitState state = GetUnitState();
    if (state != pass.lastState) {
        pass.lastState = state;
        if (state == KTAVUnitStateRunning) {
            CNoxThreadMutexLocker locker(mStateMutex);
            // The due times went stale during the pause. A seek to the present position sets new
            // ones and restarts from there.
            mSeekRequest = mCurrentPosition.load();
            becameRunning = true;
        }
    }
    if (forTimeshift && reader.IsTimeshiftBufferOpen())
        ReadPositions(reader);
    CheckRendererSize();

    const bool scrubbing = mScrubbingMode.load() == 1;
    const bool refreshing = mRefreshRunning.load();
    // A paused player goes no further unless it was just opened or resumed, is being scrubbed, or
    // has its picture refreshed.
    if (!reader.IsTimeshiftBufferOpen()
        || !(newlyOpened || resumed || state != KTAVUnitStatePaused || scrubbing || refreshing)) {
        Sleep(50 * kMillisecond);
        return;
    }

    bool seekDone = false;
    {
        CNoxThreadMutexLocker locker(mStateMutex);
        // Once under way, a seek waits until the decoder has given out a picture of the last one.
        // Fast scrubbing therefore shows pictures on the way instead of flushing each before it
        // appears, and of the requests posted meanwhile only the latest remains.
        if (mSeekRequest >= 0 && !refreshing
            && (newlyOpened || resumed || becameRunning || DecoderHasOutput(0))) {
            KTAVTimestamp position(mSeekRequest);
            mSeekRequest = -1;
            reader.SetPosition(position);
            mCurrentPosition.store(position.GetMicroseconds());
            FlushDecoders();
            const int64_t due = Now().GetMicroseconds() + kStartDelayMicroseconds;
            mNextVideoDue.store(due);
            mNextAudioDue.store(due);
            pass.endHandled = false;
            pass.keyFrameSeen = false;
            seekDone = true;
        }
    }

    const bool hasVideo = GetVideoFormat().mFourCC != 0 || reader.GetVideoFormat().mFourCC != 0;
    bool pictureSent = false;
    // A picture is read when it falls due within the lead time. Scrubbing does not wait for that,
    // as the picture should appear at once.
    if (hasVideo && (mNextVideoDue.load() < passStart + kLeadMicroseconds || scrubbing)) {
        KTAVMediaBufferPtr buffer;
        bool haveBuffer = false;
        // Scrubbing without a new seek stays where it is: the last key frame is sent again, since
        // reading on would move through the file.
        if (scrubbing && !seekDone && pass.lastKeyFrame) {
            std::shared_ptr<KTAVCompressedData> copy;
            if (pass.lastKeyFrame->Clone(&copy).Succeeded() && copy) {
                buffer = copy;
                haveBuffer = true;
            }
        } else if (reader.ReadVideo(buffer).Succeeded() && buffer) {
            haveBuffer = true;
            if (buffer->IsKeyFrame()) {
                if (auto compressed = std::dynamic_pointer_cast<KTAVCompressedData>(buffer)) {
                    std::shared_ptr<KTAVCompressedData> copy;
                    if (compressed->Clone(&copy).Succeeded())
                        pass.lastKeyFrame = copy;
                }
                pass.keyFrameSeen = true;
            }
        }
        if (haveBuffer) {
            // Normal play sends everything from the first key frame on. Scrubbing sends key frames
            // only, and stops when the decoder has given out more than one.
            bool send = pass.keyFrameSeen || refreshing;
            if (scrubbing)
                send = buffer->IsKeyFrame() && !DecoderHasOutput(1);
            if (send) {
                // The file position must be read before the due time replaces it. A picture at 3 s
                // with a due time of 50 s and a duration of 40 ms sets the position to 3 s, goes
                // out stamped 50 s, and the next is due at 50.04 s.
                mCurrentPosition.store(buffer->GetTimestamp().GetMicroseconds());
                buffer->SetTimestamp(KTAVTimestamp(mNextVideoDue.load()));
                SendVideo(buffer);
                mNextVideoDue += buffer->GetDuration().GetMicroseconds();
                pictureSent = true;
                const KTAVUnitPtr decoder = GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::VideoDecoder);
                mSendLogThrottle.Print(__func__, "PLAYER: Send video for host time %s (file pos %s, %d decoded frames), audio",
                                       KTAVTimestamp(mNextVideoDue.load()).ToString().c_str(),
                                       KTAVTimestamp(mCurrentPosition.load()).ToString().c_str(),
                                       decoder ? static_cast<int>(decoder->GetIntProperty(kKTAVPropDecodedFrames)) : 0);
            }
            // Applies when the format held no size when the file was opened; the reader is asked
            // again after the first picture was read.
            const KTAVVideoFormat format = GetVideoFormat();
            if (format.mWidth == 0 && format.mHeight == 0)
                SetVideoFormat(reader.GetVideoFormat());
        } else if (!pass.endHandled && mMaximumPosition.load() < mCurrentPosition.load() + kOneSecond) {
            // The end of the file: paused once, playback does not start again by itself.
            DrainVideoDecoder();
            // An empty read counts as the end only within a second of the maximum: with 10 s, a
            // position of 9.2 s ends here, while at 8.5 s the read is simply tried again. The
            // position is then set to the maximum itself.
            mCurrentPosition.store(mMaximumPosition.load());
            if (const KTAVUnitPtr owner = FindOwningUnit())
                owner->SetUnitState(KTAVUnitStatePaused);
            {
                CNoxThreadMutexLocker locker(mStateMutex);
                // Stored directly, not through SetScrubbingMode, which would put the saved state
                // back and could start playback again.
                mScrubbingMode.store(0);
            }
            pass.endHandled = true;
        }
    }

    if (mNextAudioDue.load() < passStart + kLeadMicroseconds) {
        KTAVMediaBufferPtr audio;
        if (reader.ReadAudio(audio).Succeeded() && audio) {
            audio->SetTimestamp(KTAVTimestamp(mNextAudioDue.load()));
            // Moves on for every buffer read, also for those not passed to the decoder, so that
            // sound and picture advance through the file together.
            mNextAudioDue += audio->GetDuration().GetMicroseconds();
            KTAVUnitPtr aac;
            {
                CNoxThreadMutexLocker locker(mDecoderMutex);
                aac = mAACDecoder;
            }
            if (pass.keyFrameSeen && aac && mScrubbingMode.load() != 1) {
                if (auto input = aac->GetInputPin(0))
                    input->AddBuffer(audio);
            }
            if (!hasVideo)
                mCurrentPosition.store(audio->GetTimestamp().GetMicroseconds());
        } else if (!hasVideo && !pass.endHandled && mMaximumPosition.load() < mCurrentPosition.load() + kOneSecond) {
            // A file without video has no picture to end on: its sound ends it.
            mCurrentPosition.store(mMaximumPosition.load());
            if (const KTAVUnitPtr owner = FindOwningUnit())
                owner->SetUnitState(KTAVUnitStatePaused);
            pass.endHandled = true;
        }
    }

    // Pacing once a key frame was read. A file without video never reads
    // one: unpaced, and never ending, its reader would spin at full load, so
    // it is paced by its audio due times and ended by its sound.
    if (!pass.keyFrameSeen && hasVideo)
        return;
    if (mScrubbingMode.load() == 1) {
        // Without a picture sent there is less to wait for, so the pass comes round less often,
        // but a new seek is still noticed within 50 ms.
        Sleep(pictureSent ? 10 * kMillisecond : 50 * kMillisecond);
        return;
    }
    // The stream that is due first sets the pace. The wait counts from the start of the pass, so
    // time spent reading and sending is part of it.
    const int64_t nextDue = hasVideo ? std::min(mNextAudioDue.load(), mNextVideoDue.load()) : mNextAudioDue.load();
    const int64_t wait = nextDue - passStart;
    if (wait > 200 * kMillisecond) {
        const int64_t interval = hasVideo ? GetPacingFrameInterval(GetVideoFormat().mFrameRate.GetRate())
                                          : kAudioOnlyInterval;
        // Sleeps at most two thirds of a frame, and stops 150 ms short of the due time. With 400
        // ms to go at 25 frames per second that is the smaller of 250 ms and 26.666 ms, slept as
        // 10, 10 and 6.666 ms so that a stop request is seen between the steps.
        int64_t remaining = std::min(wait - 150 * kMillisecond, interval);
        while (remaining > 0 && !mReaderThread.IsStopRequested()) {
            const int64_t step = std::min<int64_t>(remaining, 10 * kMillisecond);
            Sleep(step);
            remaining -= step;
        }
    } else if (wait > 100 * kMillisecond) {
        // The closer the due time, the shorter the sleep: 10 ms above 100 ms, 2 ms above 10 ms. At
        // 10 ms or less, or when already late, the next pass follows at once to catch up.
        Sleep(10 * kMillisecond);
    } else if (wait > 10 * kMillisecond) {
        Sleep(2 * kMillisecond);
    }
}
