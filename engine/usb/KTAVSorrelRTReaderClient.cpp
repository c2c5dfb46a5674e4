#include "engine/usb/KTAVSorrelRTReaderClient.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"
#include "engine/usb/KX200_Parser.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "platform/accelerate/vDSP.h"
#include "platform/foundation/NSLog.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "platform/posix/PosixStreamingCopy.h"
#include "platform/posix/PosixThreadExtras.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr KTAVFourCC kYUY2 = KTAVMakeFourCC("YUY2");
constexpr int32_t kFallbackAudioRate = 48000;

// YUY2 black (Y 16, U and V 128) from offset to the end of the picture.
void FillBlackFrom(uint8_t* data, int64_t size, int64_t offset)
{
    static constexpr uint8_t kBlack[4] = {0x10, 0x80, 0x10, 0x80};
    for (int64_t i = std::max<int64_t>(offset, 0); i < size; ++i)
        data[i] = kBlack[i & 3];
}

} // namespace

// Shared with the copies in flight, which give their storage back when the
// parser drops them, also after the client has gone. Every copy holds a
// whole read, so that any kept one serves the next read, whatever its
// length; only the pages a read has filled become resident.
class KTAVSorrelRTReaderClient::ReadCopies : public std::enable_shared_from_this<ReadCopies> {
public:
    explicit ReadCopies(size_t readSize)
        : mReadSize(readSize)
    {
    }

    std::shared_ptr<uint8_t[]> Take(size_t size)
    {
        Block block;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            auto fits =
                std::find_if(mSpare.begin(), mSpare.end(), [size](const Block& spare) { return spare.size >= size; });
            if (fits != mSpare.end()) {
                block = std::move(*fits);
                mSpare.erase(fits);
            }
        }
        if (!block.data) {
            const size_t capacity = std::max(size, mReadSize);
            block = Block{std::make_unique_for_overwrite<uint8_t[]>(capacity), capacity};
        }
        const size_t capacity = block.size;
        return std::shared_ptr<uint8_t[]>(block.data.release(), [self = shared_from_this(), capacity](uint8_t* data) {
            self->Give(std::unique_ptr<uint8_t[]>(data), capacity);
        });
    }

private:
    struct Block {
        std::unique_ptr<uint8_t[]> data;
        size_t size = 0;
    };

    void Give(std::unique_ptr<uint8_t[]> data, size_t size)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mSpare.size() < kKeptReadCopies)
            mSpare.push_back(Block{std::move(data), size});
    }

    const size_t mReadSize;
    std::mutex mMutex;
    std::vector<Block> mSpare;
};

KTAVSorrelRTReaderClient::KTAVSorrelRTReaderClient(KX200_ChipContext* context, int32_t readSize)
    : CReadDataClient(nullptr)
    , mContext(context)
    , mReadSize(readSize)
    , mReadCopies(std::make_shared<ReadCopies>(static_cast<size_t>(std::max(readSize, 0))))
    , mParserQueue(std::make_unique<NoxDispatchQueue>(kParserQueueName, 1))
{
    mParserQueue->dispatch_async([] { PosixRequestRealTimeScheduling(kPosixStreamThreadPriority); });
}

KTAVSorrelRTReaderClient::~KTAVSorrelRTReaderClient()
{
    // Stops and joins the worker first; tasks still queued are dropped.
    mParserQueue.reset();
}

int32_t KTAVSorrelRTReaderClient::GetReadSize()
{
    return mReadSize;
}

int32_t KTAVSorrelRTReaderClient::AddReadData(uint8_t* data, int32_t length, int32_t* carryOver)
{
    if (carryOver)
        *carryOver = 0;
    if (!data || length <= 0)
        return 0;
    std::shared_ptr<uint8_t[]> copy = mReadCopies->Take(static_cast<size_t>(length));
    // The copy waits in the parser's queue behind others: streamed, its
    // lines are not fetched into the cache only to be overwritten.
    PosixCopyStreaming(copy.get(), data, static_cast<size_t>(length));
    PosixStreamingCopiesDone();
    const size_t size = static_cast<size_t>(length);
    mParserQueue->dispatch_async([this, copy, size] { ParseReadData(copy.get(), size); });
    return 0;
}

void KTAVSorrelRTReaderClient::SetFormat(const KTAVUSBDeviceInterface::SignalInfo& signal, int32_t audioRate)
{
    {
        CNoxThreadMutexLocker lock(mMutex);
        mSignal = signal;
        mNominalAudioRate = audioRate;
    }
    QueueParser(signal);
}

void KTAVSorrelRTReaderClient::SetInitialFormat(const KTAVUSBDeviceInterface::SignalInfo& signal, int32_t audioRate)
{
    mSignal = signal;
    mNominalAudioRate = audioRate;
    QueueParser(signal);
}

void KTAVSorrelRTReaderClient::QueueParser(const KTAVUSBDeviceInterface::SignalInfo& signal)
{
    mParserQueue->dispatch_async([this, signal] {
        mVideoBuffer.reset();
        mVideoBufferWritten = 0;
        if (signal.mPresent)
            mParser = std::make_shared<SorrelRTDataParser>(signal.mWidth, signal.mHeight, signal.mWidth);
        else
            mParser.reset();
    });
}

void KTAVSorrelRTReaderClient::ResetTiming()
{
    CNoxThreadMutexLocker lock(mMutex);
    ResetTimingLocked();
}

void KTAVSorrelRTReaderClient::ResetTimingLocked()
{
    mAnchor = KTAVTimestamp(0);
    mAnchorAudioFrames = 0;
    mPictures = 0;
    mAudioFramesLeftOut = 0;
    mBlocksBeforePictures = 0;
    mCorrectionUs = 0.0;
    mCorrectedDeviceUs = 0;
    mEnvelopeSecond = -1;
    mLateSince = -1;
    mBaseline = INT64_MAX;
    mBaselineAt = -1;
    mBaselineCorrectionUs = 0.0;
    mSettleSince = -1;
    mPicturesToLeaveOut = 0;
    mSoundResumesAtUs = 0;
}

void KTAVSorrelRTReaderClient::TakeVideoBuffer()
{
    mVideoBuffer = mVideoBufferProvider ? mVideoBufferProvider() : nullptr;
    mVideoBufferWritten = 0;
    if (mVideoBuffer)
        mVideoBuffer->SetKeyFrame(true);
}

void KTAVSorrelRTReaderClient::ParseReadData(const uint8_t* data, size_t length)
{
    if (!mParser)
        return;
    CNoxThreadMutexLocker lock(mMutex);

    // The rate as a ratio, so that 60000/1001 stays exact on the time line.
    int32_t numerator = 0;
    int32_t denominator = 1;
    KTAVVideoFrameRateFpsExact::ToRational(mSignal.mFrameRate, &numerator, &denominator);
    if (numerator != mRateNumerator || denominator != mRateDenominator) {
        ResetTimingLocked();
        mRateNumerator = numerator;
        mRateDenominator = std::max(denominator, 1);
    }
    const int32_t channelCount = 2;

    if (!mVideoBuffer)
        TakeVideoBuffer();
    if (mVideoBuffer)
        mVideoBuffer->SetKeyFrame(true);
    if (!mAudioBuffer && mAudioBufferProvider)
        mAudioBuffer = mAudioBufferProvider(kAudioBufferBytes);

    for (size_t at = 0; at < length; at += kPieceBytes) {
        const size_t piece = std::min(kPieceBytes, length - at);
        {
            std::shared_ptr<KTAVBufferRAM> ram;
            KTAVMediaBufferWriteLock writeLock(mVideoBuffer, &ram);
            if (writeLock.IsLocked() && ram)
                mParser->SetVideoBuffer(ram->GetData(), static_cast<int32_t>(std::min<int64_t>(ram->GetSize(), INT32_MAX)));
            else
                mParser->SetVideoBuffer(nullptr, 0);
            mParser->SetAudioBuffer(mAudioScratch, kAudioBlockBytes);
            mParser->Parse(mContext, data + at, piece, mResult);
        }
        if (mResult.audio.completed)
            mAudioBlockFrames += static_cast<uint64_t>(kAudioBlockBytes / 4);
        const KTAVTimestamp now = KTAVTimestamp::Now();

        // A piece that completes a frame and an audio block delivers both.
        // Every frame the stream carried, good or damaged, takes its place
        // on the time line.
        if (mResult.video.completed)
            DeliverVideo(now, !mResult.video.damaged && mDeliverer);
        if (mResult.video.completed && mResult.video.damaged && mResult.video.size != kKX200SubstituteFrameSize)
            mVideoBufferWritten = std::max<int64_t>(mVideoBufferWritten, static_cast<int64_t>(mResult.video.size));
        if (mResult.audio.completed && !mResult.audio.damaged && mDeliverer)
            DeliverAudio(now, channelCount);
        mResult.ClearVideo();
        mResult.ClearAudio();
    }
}

uint64_t KTAVSorrelRTReaderClient::AudioFramesInStream() const
{
    const KX200_AudioParseState& audio = mContext->audioParse;
    return mAudioBlockFrames + static_cast<uint64_t>(std::max(0, audio.blockFill + audio.stagedBytes) / 4);
}

int64_t KTAVSorrelRTReaderClient::PictureTimeUs(int64_t n) const
{
    if (mRateNumerator <= 0)
        return 0;
    // n x den / num seconds, to the nearest microsecond, in exact integers.
    const int64_t scaled = n * mRateDenominator * 1000000;
    const int64_t half = mRateNumerator / 2;
    return scaled >= 0 ? (scaled + half) / mRateNumerator : -((-scaled + half) / mRateNumerator);
}

int64_t KTAVSorrelRTReaderClient::AudioTimeUs(int64_t n) const
{
    const int64_t rate = mNominalAudioRate > 0 ? mNominalAudioRate : kFallbackAudioRate;
    // Truncated, as the block durations are.
    const int64_t scaled = n * 1000000;
    return scaled >= 0 ? scaled / rate : -((-scaled + rate - 1) / rate);
}

// One anchor for both media, each placed by its position in the stream:
// with an anchor of its own per medium, a late start-up or a stall set the
// sound a few pictures off the picture, and it stayed there for the run.
void KTAVSorrelRTReaderClient::AnchorLocked(KTAVTimestamp now)
{
    ResetTimingLocked();
    mAnchor = now;
    mAnchorAudioFrames = AudioFramesInStream();
    mCorrectedDeviceUs = 0;
}

void KTAVSorrelRTReaderClient::LogTimingLocked(KTAVTimestamp now, const char* what, int64_t us)
{
    // At most a line every ten seconds; a drifting or stalling source says
    // what it did since.
    const int64_t at = now.GetMicroseconds();
    if (mTimingLoggedAt >= 0 && at - mTimingLoggedAt < 10000000)
        return;
    mTimingLoggedAt = at;
    NSLog("capture timing: %s by %lld ms (%llu restarts, %llu moves and %llu pictures left out by the stream in all)",
          what, static_cast<long long>(us / 1000), static_cast<unsigned long long>(mTimingRestarts),
          static_cast<unsigned long long>(mCorrectionJumps), static_cast<unsigned long long>(mPicturesLeftOut));
}

bool KTAVSorrelRTReaderClient::TakeLatenessLocked(KTAVTimestamp now, int64_t deviceUs)
{
    const int64_t at = now.GetMicroseconds();
    int64_t lateness = (now - mAnchor).GetMicroseconds() - deviceUs;
    auto beyond = static_cast<int64_t>(static_cast<double>(lateness) - mCorrectionUs);
    if (beyond > kRestartLatenessUs) {
        // The source fell far behind (a long stall, lost reads): a new time
        // line for both media from this arrival.
        ++mTimingRestarts;
        LogTimingLocked(now, "restarted, the stream was late", beyond);
        AnchorLocked(now);
        mSettleSince = at;
        mLeastLateSettling = 0;
        return false;
    }
    if (mSettleSince >= 0) {
        const int64_t shift = SettleLocked(at, lateness);
        lateness += shift;
        beyond += shift;
    }

    // The least lateness of each second: arrivals are only ever delayed, so
    // the lower envelope is the device's clock as the host sees it.
    const int64_t second = at / 1000000;
    if (second != mEnvelopeSecond) {
        for (int64_t s = std::max(mEnvelopeSecond + 1, second - kEnvelopeSeconds + 1); s <= second; ++s)
            mEnvelope[s % kEnvelopeSeconds] = INT64_MAX;
        if (mEnvelopeSecond < 0 || second - mEnvelopeSecond >= kEnvelopeSeconds)
            std::fill(std::begin(mEnvelope), std::end(mEnvelope), INT64_MAX);
        mEnvelopeSecond = second;
    }
    int64_t& slot = mEnvelope[second % kEnvelopeSeconds];
    slot = std::min(slot, lateness);
    const int64_t envelope = *std::min_element(std::begin(mEnvelope), std::end(mEnvelope));

    // Lateness far from the correction for a while (a stall that lost data,
    // an anchor taken late) moves it at once, for both media together.
    if (std::llabs(beyond) > kJumpLatenessUs) {
        if (mLateSince < 0) {
            mLateSince = at;
            mLeastLateSince = lateness;
        }
        mLeastLateSince = std::min(mLeastLateSince, lateness);
        if (at - mLateSince >= kJumpWindowUs) {
            ++mCorrectionJumps;
            LogTimingLocked(now, "moved, the stream's lateness changed", mLeastLateSince - static_cast<int64_t>(mCorrectionUs));
            mCorrectionUs = static_cast<double>(mLeastLateSince);
            std::fill(std::begin(mEnvelope), std::end(mEnvelope), INT64_MAX);
            mEnvelope[second % kEnvelopeSeconds] = mLeastLateSince;
            mLateSince = -1;
            mCorrectedDeviceUs = deviceUs;
            mBaseline = INT64_MAX;
            mBaselineAt = at;
            return true;
        }
    } else {
        mLateSince = -1;
    }

    // Otherwise the correction follows the envelope's change since it first
    // held a whole window, slowly: the device's drift moves it by whole
    // microseconds, a busy moment not at all, and a constant lateness (an
    // anchor taken a little late) is only latency.
    // It moves with the stream's own time, not the host's: data that come
    // in a burst after a late wake-up still move each stamp by a little,
    // not the first of the burst by all the time the host lost.
    const double elapsed = static_cast<double>(std::max<int64_t>(0, deviceUs - mCorrectedDeviceUs));
    mCorrectedDeviceUs = std::max(mCorrectedDeviceUs, deviceUs);
    if (mBaselineAt < 0)
        mBaselineAt = at;
    if (mBaseline == INT64_MAX) {
        if (at - mBaselineAt >= kEnvelopeSeconds * 1000000LL) {
            mBaseline = envelope;
            mBaselineCorrectionUs = mCorrectionUs;
        }
        return true;
    }
    // A first-order follower: a steady drift moves every stamp by the same
    // small amount, a step of the envelope is spread over seconds.
    const double difference =
        mBaselineCorrectionUs + static_cast<double>(envelope - mBaseline) - mCorrectionUs;
    if (std::fabs(difference) > kDeadBandUs) {
        const double limit = kSlewPerSecondUs * elapsed / 1e6;
        mCorrectionUs += std::clamp(difference * elapsed / kFollowTimeUs, -limit, limit);
    }
    return true;
}

// The arrival a restart anchors on is the first of the reads that waited
// out the stall, so those after it come early against the new line by as
// much as they held: every picture would wait that long more, and as many
// more buffers stay in flight, for the rest of the run. Moving the line
// back by whole pictures, and leaving that many pictures and that span of
// sound out, keeps every stamp after the last one given.
int64_t KTAVSorrelRTReaderClient::SettleLocked(int64_t at, int64_t lateness)
{
    mLeastLateSettling = std::min(mLeastLateSettling, lateness);
    if (at - mSettleSince < kSettleWindowUs)
        return 0;
    mSettleSince = -1;
    const int64_t picture = PictureTimeUs(1);
    if (picture <= 0 || mLeastLateSettling >= -picture / 2)
        return 0;
    const int64_t count = (-mLeastLateSettling + picture / 2) / picture;
    const int64_t shift = PictureTimeUs(count);
    mAnchor -= KTAVDuration(shift);
    mPicturesToLeaveOut = count;
    mSoundResumesAtUs = mSoundEndUs;
    for (int64_t& slot : mEnvelope) {
        if (slot != INT64_MAX)
            slot += shift;
    }
    if (mBaseline != INT64_MAX)
        mBaseline += shift;
    mLateSince = -1;
    // Said beside the restart's line, which the ten-second limit would hold back.
    mTimingLoggedAt = -1;
    LogTimingLocked(KTAVTimestamp(at), "moved back onto the arrivals after the restart", -shift);
    return shift;
}

void KTAVSorrelRTReaderClient::DeliverVideo(KTAVTimestamp now, bool deliver)
{
    if (mAnchor.GetMicroseconds() == 0)
        AnchorLocked(now);
    const int64_t rate = mNominalAudioRate > 0 ? mNominalAudioRate : kFallbackAudioRate;
    if (mRateNumerator > 0) {
        // The sound the stream carried since the anchor says where this
        // picture lies: pictures the stream left out still advance the
        // pictures' time line, sound it left out advances the sound's.
        const int64_t audio =
            static_cast<int64_t>(AudioFramesInStream() - mAnchorAudioFrames) + mAudioFramesLeftOut;
        const int64_t expected = mPictures * rate * mRateDenominator;
        const int64_t difference = audio * mRateNumerator - expected; // in sound frames x num
        const int64_t onePicture = rate * mRateDenominator;
        if (difference > onePicture / 2) {
            const int64_t missed = (difference + onePicture / 2) / onePicture;
            mPictures += missed;
            mPicturesLeftOut += static_cast<uint64_t>(missed);
        } else if (difference < -kLeftOutAudioFrames * mRateNumerator) {
            mAudioFramesLeftOut += (-difference + mRateNumerator / 2) / mRateNumerator;
        } else if (difference < -(rate / 1000) * mRateNumerator) {
            // A picture ends within a piece, whose end is where the sound is
            // counted: the earliest count the pictures show is the true one
            // (a piece of a small picture is several milliseconds of it).
            mAudioFramesLeftOut += (-difference + mRateNumerator - 1) / mRateNumerator;
        }
    }
    if (!TakeLatenessLocked(now, PictureTimeUs(mPictures)))
        mPictures = 0;
    if (mPicturesToLeaveOut > 0) {
        --mPicturesToLeaveOut;
        deliver = false;
    }

    const int64_t pictureUs = PictureTimeUs(mPictures);
    if (deliver && mVideoBuffer) {
        // A substitute goes out with what the buffer holds of written frames;
        // a buffer no frame was written into goes out black.
        if (mResult.video.size == kKX200SubstituteFrameSize) {
            std::shared_ptr<KTAVBufferRAM> ram;
            KTAVMediaBufferWriteLock writeLock(mVideoBuffer, &ram);
            if (writeLock.IsLocked() && ram)
                FillBlackFrom(ram->GetData(), ram->GetSize(), mVideoBufferWritten);
        }
        const int64_t correction = std::llround(mCorrectionUs);
        mVideoBuffer->SetTimestamp(mAnchor + KTAVDuration(pictureUs + correction + kTimestampOffsetUs));
        mVideoBuffer->SetDuration(KTAVDuration(PictureTimeUs(1)));
        mDeliverer(mVideoBuffer);
        TakeVideoBuffer();
    }
    ++mPictures;
}

void KTAVSorrelRTReaderClient::DeliverAudio(KTAVTimestamp now, int32_t channelCount)
{
    const int32_t nominal = mNominalAudioRate > 0 ? mNominalAudioRate : kFallbackAudioRate;
    const KTAVAudioFormat audioFormat(static_cast<uint32_t>(nominal), static_cast<uint32_t>(channelCount),
                                      KTAVAudioSampleTypeFloat, 0);
    const int64_t F = (kAudioBlockBytes / 2) / 2;
    const int64_t C = audioFormat.GetBytesPerFrame() * F;
    const int64_t A = audioFormat.GetDurationForByteCount(C);
    if (mAnchor.GetMicroseconds() == 0) {
        // The sound waits for the pictures' time line; without pictures for
        // a while it starts one of its own at this block's end.
        if (mBlocksBeforePictures < kMaxBlocksBeforePictures) {
            ++mBlocksBeforePictures;
            return;
        }
        AnchorLocked(now);
    }
    // The block's first frame, counted from the anchor on the stream.
    const int64_t first = static_cast<int64_t>(mAudioBlockFrames - static_cast<uint64_t>(F)) -
                          static_cast<int64_t>(mAnchorAudioFrames) + mAudioFramesLeftOut;
    // A picture is stamped at its end, which is where its sound begins.
    const int64_t pictureUs = mRateNumerator > 0 ? PictureTimeUs(1) : 0;
    if (!TakeLatenessLocked(now, AudioTimeUs(first + F))) {
        // A restart anchors at this block's end.
        mAnchorAudioFrames = mAudioBlockFrames;
    }
    const int64_t start = static_cast<int64_t>(mAudioBlockFrames - static_cast<uint64_t>(F)) -
                          static_cast<int64_t>(mAnchorAudioFrames) + mAudioFramesLeftOut;

    if (!mAudioBuffer) {
        if (mAudioBufferProvider)
            mAudioBuffer = mAudioBufferProvider(kAudioBufferBytes);
        return;
    }
    const int64_t correction = std::llround(mCorrectionUs);
    const KTAVTimestamp stamp =
        mAnchor + KTAVDuration(pictureUs + AudioTimeUs(start) + correction + kTimestampOffsetUs);
    // Sound the moved-back line would stamp over what already went out.
    if (stamp.GetMicroseconds() < mSoundResumesAtUs)
        return;
    mSoundResumesAtUs = 0;
    mSoundEndUs = stamp.GetMicroseconds() + A;
    mAudioBuffer->SetTimestamp(stamp);
    mAudioBuffer->SetDuration(KTAVDuration(A));
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock writeLock(mAudioBuffer, &ram);
        if (writeLock.IsLocked() && ram) {
            int64_t used = 0;
            ConvertAudio(reinterpret_cast<float*>(ram->GetData()), ram->GetCapacity(), channelCount, &used);
            ram->SetSize(used);
        }
    }
    mDeliverer(mAudioBuffer);
    mAudioBuffer = mAudioBufferProvider ? mAudioBufferProvider(kAudioBufferBytes) : nullptr;
}

void KTAVSorrelRTReaderClient::ConvertAudio(float* output, int64_t capacityBytes, int32_t channelCount,
                                            int64_t* usedBytes) const
{
    const int64_t frames = kAudioBlockBytes / 4;
    const float scale = 32767.0f;
    (void)channelCount;
    const int64_t samples = std::min<int64_t>(2 * frames, capacityBytes / 4);
    vDSP_vflt16(mAudioScratch, 1, output, 1, static_cast<vDSP_Length>(samples));
    vDSP_vsdiv(output, 1, &scale, output, 1, static_cast<vDSP_Length>(samples));
    *usedBytes = samples * 4;
}
