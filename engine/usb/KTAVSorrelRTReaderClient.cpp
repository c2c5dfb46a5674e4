#include "engine/usb/KTAVSorrelRTReaderClient.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/usb/KX200_Parser.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "platform/accelerate/vDSP.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

KTAVSorrelRTReaderClient::KTAVSorrelRTReaderClient(KX200_ChipContext* context, int32_t readSize)
    : CReadDataClient(nullptr)
    , mContext(context)
    , mReadSize(readSize)
    , mParserQueue(std::make_unique<NoxDispatchQueue>(kParserQueueName, 1))
{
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
    auto copy = std::shared_ptr<uint8_t[]>(new uint8_t[static_cast<size_t>(length)]);
    std::memcpy(copy.get(), data, static_cast<size_t>(length));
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
    mVideoFrames = 0;
    mAudioFramesReceived = 0;
    mAudioFramesDelivered = 0;
    mLateAudioFrames = 0;
    mVideoAnchor = KTAVTimestamp(0);
    mAudioAnchor = KTAVTimestamp(0);
    mBlocksBeforePictures = 0;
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

    KTAVVideoFormat videoFormat(KTAVVideoFormat::MakeSize(mSignal.mWidth, mSignal.mHeight), kYUY2, 0,
                                mSignal.mFrameRate);
    const KTAVDuration frameDuration = videoFormat.mFrameRate.GetFrameDuration();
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
        mStreamBytes += piece;
        // Every frame the stream carried counts for its byte rate, good or damaged.
        if (mResult.video.completed && mResult.video.size != kKX200SubstituteFrameSize) {
            ++mFramesParsed;
            mLastFrameBytes = mStreamBytes;
        }
        const KTAVTimestamp now = KTAVTimestamp::Now();

        // A piece that completes a frame and an audio block delivers both.
        if (mResult.video.completed && !mResult.video.damaged && mDeliverer)
            DeliverVideo(now, videoFormat.mFrameRate.GetRate(), frameDuration);
        else if (mResult.video.completed && mResult.video.size != kKX200SubstituteFrameSize)
            mVideoBufferWritten = std::max<int64_t>(mVideoBufferWritten, static_cast<int64_t>(mResult.video.size));
        if (mResult.audio.completed && !mResult.audio.damaged && mDeliverer)
            DeliverAudio(now, channelCount);
        mResult.ClearVideo();
        mResult.ClearAudio();
    }
}

void KTAVSorrelRTReaderClient::DeliverVideo(KTAVTimestamp now, double frameRate, KTAVDuration frameDuration)
{
    if (mVideoAnchor.GetMicroseconds() == 0) {
        mVideoAnchor = now;
        mVideoAnchorBytes = mStreamBytes;
        mFramesAtAnchor = mFramesParsed;
    }
    const int64_t D = frameDuration.GetMicroseconds();
    // Slot n lies n whole frame times after the anchor, to the microsecond:
    // frame times rounded one by one would drift from the sound's time line.
    const auto slot = [this, frameRate, D](uint64_t n) {
        if (frameRate <= 0.0)
            return mVideoAnchor + KTAVDuration(D * static_cast<int64_t>(n));
        return mVideoAnchor + KTAVDuration(std::llround(static_cast<double>(n) * 1e6 / frameRate));
    };
    KTAVTimestamp expected = slot(mVideoFrames);
    int64_t lateness = (now - expected).GetMicroseconds();
    if (lateness / 1000000.0 > 0.5) {
        ResetTimingLocked();
        mVideoAnchor = now;
        mVideoAnchorBytes = mStreamBytes;
        mFramesAtAnchor = mFramesParsed;
        expected = now;
        lateness = 0;
    }
    mFrameTimeUs = frameRate > 0.0 ? 1e6 / frameRate : static_cast<double>(D);
    // A late frame keeps its slot; the next one skips a slot.
    if (lateness > 2 * D)
        ++mVideoFrames;

    if (mVideoBuffer) {
        // A substitute goes out with what the buffer holds of written frames;
        // a buffer no frame was written into goes out black.
        if (mResult.video.size == kKX200SubstituteFrameSize) {
            std::shared_ptr<KTAVBufferRAM> ram;
            KTAVMediaBufferWriteLock writeLock(mVideoBuffer, &ram);
            if (writeLock.IsLocked() && ram)
                FillBlackFrom(ram->GetData(), ram->GetSize(), mVideoBufferWritten);
        }
        mVideoBuffer->SetTimestamp(expected + KTAVDuration(kTimestampOffsetUs));
        mVideoBuffer->SetDuration(frameDuration);
        mDeliverer(mVideoBuffer);
    }
    TakeVideoBuffer();
    ++mVideoFrames;
}

void KTAVSorrelRTReaderClient::DeliverAudio(KTAVTimestamp now, int32_t channelCount)
{
    const int32_t nominal = mNominalAudioRate > 0 ? mNominalAudioRate : kFallbackAudioRate;
    const KTAVAudioFormat audioFormat(static_cast<uint32_t>(nominal), static_cast<uint32_t>(channelCount),
                                      KTAVAudioSampleTypeFloat, 0);
    const uint64_t F = (kAudioBlockBytes / 2) / 2;
    const int64_t B = audioFormat.GetBytesPerFrame();
    const int64_t C = B * static_cast<int64_t>(F);
    const int64_t A = audioFormat.GetDurationForByteCount(C);
    if (mAudioAnchor.GetMicroseconds() == 0) {
        // The sound waits for the pictures' time line; without pictures for
        // a while it starts its own.
        if (!AudioAnchorFromVideo(now, A, &mAudioAnchor)) {
            if (mBlocksBeforePictures < kMaxBlocksBeforePictures) {
                ++mBlocksBeforePictures;
                return;
            }
            mAudioAnchor = now;
        }
    }

    KTAVTimestamp delivered =
        mAudioAnchor + KTAVDuration(static_cast<int64_t>(mAudioFramesDelivered * 1000000 / nominal));
    const KTAVTimestamp received =
        mAudioAnchor + KTAVDuration(static_cast<int64_t>(mAudioFramesReceived * 1000000 / nominal));
    int64_t lateness = (now - received).GetMicroseconds();
    if (lateness / 1000000.0 > 0.5) {
        ResetTimingLocked();
        delivered = now;
        lateness = 0;
    }
    // A late block counts twice, so lateness that is only the host's
    // scheduling does not add up to a restart of the timing.
    if (lateness > 2 * A) {
        mAudioFramesReceived += F;
        mLateAudioFrames += F;
    }

    if (!mAudioBuffer) {
        if (mAudioBufferProvider)
            mAudioBuffer = mAudioBufferProvider(kAudioBufferBytes);
        return;
    }
    mAudioBuffer->SetTimestamp(delivered + KTAVDuration(kTimestampOffsetUs));
    mAudioBuffer->SetDuration(KTAVDuration(A));
    mAudioFramesReceived += F;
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
    mAudioFramesDelivered += F;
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

bool KTAVSorrelRTReaderClient::AudioAnchorFromVideo(KTAVTimestamp now, int64_t blockDurationUs,
                                                    KTAVTimestamp* anchor) const
{
    const uint64_t frames = mFramesParsed - mFramesAtAnchor;
    if (mVideoAnchor.GetMicroseconds() == 0 || frames == 0 || mLastFrameBytes <= mVideoAnchorBytes ||
        mFrameTimeUs <= 0.0)
        return false;
    // Stream bytes per microsecond, from the frames the stream carried since the anchor.
    const double rate =
        static_cast<double>(mLastFrameBytes - mVideoAnchorBytes) / (static_cast<double>(frames) * mFrameTimeUs);
    // The block ended at this piece; a frame's stamp is the time its last
    // byte came in, so the block's first sample gets the time its frame's
    // would have: the block's end, less the block, plus a frame.
    const double blockEnd = static_cast<double>(mStreamBytes - mVideoAnchorBytes) / rate;
    const KTAVTimestamp derived = mVideoAnchor + KTAVDuration(std::llround(blockEnd + mFrameTimeUs) - blockDurationUs);
    // A block just came in: a time line that puts it far from now is not
    // to be trusted (a frame count upset by lost reads).
    const int64_t off = (derived - (now - KTAVDuration(blockDurationUs))).GetMicroseconds();
    if (off > kMaxAnchorOffsetUs || off < -kMaxAnchorOffsetUs)
        return false;
    *anchor = derived;
    return true;
}
