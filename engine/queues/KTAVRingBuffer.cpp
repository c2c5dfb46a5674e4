#include "engine/queues/KTAVRingBuffer.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "platform/foundation/NSLog.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int64_t kSilencePrimeUs = 100000;     // silence primed when the writer is behind
constexpr int64_t kPreservedUs = 100000;        // kept by a preserving drop
constexpr int64_t kSmallestDropUs = 9999;       // drops up to this are not worth it
constexpr int64_t kSmallestPullUs = 10;         // pulls up to this are refused
constexpr int64_t kDriftLogIntervalUs = 10000000; // drift corrections are logged at most this often

int BitsPerSample(KTAVAudioSampleType type)
{
    switch (type) {
    case KTAVAudioSampleTypeInt16:
        return 16;
    case KTAVAudioSampleTypeFloat:
        return 32;
    default:
        KTAVAssertionFailed();
        return 0;
    }
}

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int Milliseconds(int64_t microseconds)
{
    return ClampToInt(microseconds / 1000);
}

} // namespace

KTAVRingBuffer::KTAVRingBuffer(const std::string& name)
    : mRing(name.c_str()),
      mName(name),
      mNotEnoughDataLog(KTAVDuration::TenSeconds(), 0),
      mDroppedLog(KTAVDuration::TenSeconds(), 1),
      mDropBehindLog(KTAVDuration::TenSeconds(), 1),
      mOverwriteLog(KTAVDuration::OneMinute(), 1)
{
}

KTAVRingBuffer::~KTAVRingBuffer()
{
    Stop();
}

std::shared_ptr<KTAVAudioFormat> KTAVRingBuffer::AudioFormat() const
{
    return std::dynamic_pointer_cast<KTAVAudioFormat>(mFormat);
}

KTAVTimestamp KTAVRingBuffer::GetReadTimestamp()
{
    CNoxThreadMutexLocker lock(mMutex);
    return mReadTimestamp;
}

KTAVTimestamp KTAVRingBuffer::GetWriteEnd()
{
    CNoxThreadMutexLocker lock(mMutex);
    return mWriteEnd;
}

KTAVResult KTAVRingBuffer::Start()
{
    CNoxThreadMutexLocker lock(mMutex);
    mReadTimestamp = KTAVTimestamp::Invalid();
    mWriteEnd = KTAVTimestamp::Invalid();
    ResetDriftLocked();
    return KTAVResult::Ok;
}

void KTAVRingBuffer::Stop()
{
    CNoxThreadMutexLocker lock(mMutex);
    mRing.Free();
    mFormat.reset();
    mReadTimestamp = KTAVTimestamp::Invalid();
    mWriteEnd = KTAVTimestamp::Invalid();
    ResetDriftLocked();
}

void KTAVRingBuffer::Abort() {}

void KTAVRingBuffer::Flush()
{
    CNoxThreadMutexLocker lock(mMutex);
    mRing.Reset();
    mReadTimestamp = KTAVTimestamp::Invalid();
    mWriteEnd = KTAVTimestamp::Invalid();
    ResetDriftLocked();
}

void KTAVRingBuffer::SetAbsorbsClockDrift(bool absorb)
{
    CNoxThreadMutexLocker lock(mMutex);
    mAbsorbDrift = absorb;
    ResetDriftLocked();
}

void KTAVRingBuffer::ResetDriftLocked()
{
    mCushionReached = false;
    mSteering = false;
    mRepeatsInARow = 0;
}

void KTAVRingBuffer::LogDriftLocked(const char* what)
{
    // A drifting source needs a correction every few seconds at most; one
    // line a while says what happened since the last one.
    const int64_t now = KTAVTimestamp::Now().GetMicroseconds();
    if (mDriftLoggedAt >= 0 && now - mDriftLoggedAt < kDriftLogIntervalUs)
        return;
    NSLog("audio of <%s> %s (%lld blocks repeated and %lld dropped in all, %lld and %lld since the last report)",
          mName.c_str(), what, static_cast<long long>(mRepeatedBlocks.load()),
          static_cast<long long>(mDroppedBlocks.load()), static_cast<long long>(mRepeatsSinceLog),
          static_cast<long long>(mDropsSinceLog));
    mDriftLoggedAt = now;
    mRepeatsSinceLog = 0;
    mDropsSinceLog = 0;
}

bool KTAVRingBuffer::AbsorbDriftLocked(const KTAVAudioFormat& format, int requested, const KTAVTimestamp& time,
                                       KTAVAudioBufferPtr* out, KTAVResult* result)
{
    const int bytesPerFrame = std::max<int>(1, static_cast<int>(format.GetBytesPerFrame()));
    const auto bytesFor = [&format, bytesPerFrame](int64_t us) {
        const int bytes = ClampToInt(format.GetByteCountForDuration(std::max<int64_t>(us, 0)));
        return bytes - bytes % bytesPerFrame;
    };
    const KTAVDuration duration(format.GetDurationForByteCount(requested));
    // The block due now holds the sound of the tick before it: it is
    // stamped on the consumer's clock, and the source's stamp of what the
    // read position holds is steered towards it. A ring that kept only its
    // fill left the sound's time line wherever a start-up or a stall had
    // put it, hundreds of milliseconds off the pictures for good.
    const KTAVTimestamp due = time.GetMicroseconds() >= 0 ? time - duration : mReadTimestamp;
    const auto held = [&] { return mWriteEnd - KTAVDuration(format.GetDurationForByteCount(mRing.GetFill())); };
    const auto skip = [&](int64_t us) {
        const int bytes = std::min(bytesFor(us), std::max(0, mRing.GetFill() - requested));
        return bytes > 0 ? mRing.Skip(bytes) : 0;
    };
    int available = mRing.GetFill();
    if (!mCushionReached) {
        // Until the sound for the due time is there the source has not
        // started yet, as far as the consumer is concerned; sound older
        // than that is left out.
        if (available < requested || mWriteEnd.GetMicroseconds() < 0) {
            *result = KTAVResult::ErrInsufficientMemory;
            return true;
        }
        const int64_t early = (held() - due).GetMicroseconds();
        if (early > 0) {
            *result = KTAVResult::ErrInsufficientMemory;
            return true;
        }
        if (early < 0)
            skip(-early);
        mCushionReached = true;
        mReadTimestamp = due;
    }
    if (time.GetMicroseconds() >= 0)
        mReadTimestamp = due;

    available = mRing.GetFill();
    if (available < requested) {
        // The source is late: the block read last goes out once more (at
        // most kMaxRepeatsInARow times in a row; then the source counts as
        // stopped and builds its start anew).
        if (mRepeatsInARow < kMaxRepeatsInARow) {
            KTAVAudioBufferPtr block = KTAVAudioBuffer::GetAudioBuffer(mName, requested, format, nullptr, 0);
            std::shared_ptr<KTAVBufferRAM> storage;
            KTAVResult locked = KTAVResult::Ok;
            KTAVMediaBufferWriteLock writeLock(block, &storage, &locked);
            if (block && locked.Succeeded() && storage && mRing.Reread(storage->GetData(), requested)) {
                storage->SetSize(requested);
                block->SetTimestamp(mReadTimestamp);
                block->SetDuration(duration);
                *out = block;
                mReadTimestamp += duration;
                ++mRepeatsInARow;
                ++mRepeatedBlocks;
                ++mRepeatsSinceLog;
                LogDriftLocked("runs slow: a block went out twice");
                *result = KTAVResult::Ok;
                return true;
            }
        }
        ResetDriftLocked();
        return false;
    }
    mRepeatsInARow = 0;

    // How far the sound at the read position lies from the due time:
    // positive when it is meant for later (the source's clock is slow, or
    // its time line moved later), negative when it is late.
    const int64_t ahead = (held() - mReadTimestamp).GetMicroseconds();
    if (ahead < -kJumpUs) {
        // Far behind: what lies before the due time is left out at once.
        if (skip(-ahead) > 0) {
            ++mDroppedBlocks;
            ++mDropsSinceLog;
            LogDriftLocked("runs fast: sound was left out");
        }
    } else if (ahead > kJumpUs) {
        // Far ahead: silence until the due time reaches the sound.
        ++mRepeatedBlocks;
        ++mRepeatsSinceLog;
        LogDriftLocked("runs slow: silence went out");
        mReadTimestamp += duration;
        *result = KTAVResult::ErrInsufficientMemory;
        return true;
    }
    // Steering starts beyond kSteerUs and goes on until the sound is within
    // a step of its time, so that a drifting source stays in step, not at
    // the edge.
    if (std::llabs(ahead) > kSteerUs)
        mSteering = true;
    else if (std::llabs(ahead) <= kStepUs)
        mSteering = false;
    if (!mSteering || std::llabs(ahead) > kJumpUs)
        return false;
    if (ahead < 0) {
        // A fast source: one step of sound is left out; the stamps go on.
        if (skip(kStepUs) > 0) {
            ++mDroppedBlocks;
            ++mDropsSinceLog;
            LogDriftLocked("runs fast: a step of sound was left out");
        }
    } else {
        // A slow source: the step read last goes out again before the block.
        const int step = bytesFor(kStepUs);
        KTAVAudioBufferPtr block = KTAVAudioBuffer::GetAudioBuffer(mName, requested, format, nullptr, 0);
        std::shared_ptr<KTAVBufferRAM> storage;
        KTAVResult locked = KTAVResult::Ok;
        KTAVMediaBufferWriteLock writeLock(block, &storage, &locked);
        if (block && locked.Succeeded() && storage && step > 0 && step < requested &&
            mRing.Reread(storage->GetData(), step) &&
            mRing.Read(storage->GetData() + step, requested - step, false) == requested - step) {
            storage->SetSize(requested);
            block->SetTimestamp(mReadTimestamp);
            block->SetDuration(duration);
            *out = block;
            mReadTimestamp += duration;
            ++mRepeatedBlocks;
            ++mRepeatsSinceLog;
            LogDriftLocked("runs slow: a step of sound went out twice");
            *result = KTAVResult::Ok;
            return true;
        }
    }
    return false;
}

void KTAVRingBuffer::SetMaxBufferCount(int)
{
    KTAVAssertionFailed();
}

int KTAVRingBuffer::GetMaxBufferCount()
{
    return 0;
}

int KTAVRingBuffer::GetBufferCount()
{
    return 0;
}

void KTAVRingBuffer::SetBufferSize(int bytes)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (mRing.GetFill() < bytes)
        mRing.Allocate(bytes);
}

int KTAVRingBuffer::GetBufferSize()
{
    CNoxThreadMutexLocker lock(mMutex);
    return mRing.GetFill();
}

int KTAVRingBuffer::GetBufferCountUntil(const KTAVTimestamp&)
{
    return 0;
}

KTAVDuration KTAVRingBuffer::GetDurationUntil(const KTAVTimestamp&)
{
    return KTAVDuration(0);
}

KTAVResult KTAVRingBuffer::AddBuffer(KTAVMediaBufferPtr buffer)
{
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVResult result = KTAVResult::Ok;
    const KTAVTimestamp timestamp = buffer->GetTimestamp();
    if (timestamp.GetMicroseconds() < 0)
        KTAVAssertionFailed();
    if (buffer->IsGPUBuffer()) {
        KTAVAssertionFailed();
        result = KTAVResult::ErrInsufficientMemory;
    }
    if (timestamp.GetMicroseconds() < 0)
        result = KTAVResult::ErrInvalidParameter;
    if (!result.Succeeded())
        return result;

    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferReadLock readLock(buffer, &storage, &result);
    if (!result.Succeeded())
        return result;
    if (!storage) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNotInitialized;
    }

    CNoxThreadMutexLocker lock(mMutex);
    const bool formatChanged = !mFormat || !buffer->IsSameFormat(mFormat);
    if (mFormat && formatChanged) {
        // Bytes of the old format would be read as the new one (noise, or
        // sound at the wrong speed and with wrong stamps): drop them.
        mRing.Reset();
        mReadTimestamp = KTAVTimestamp::Invalid();
        ResetDriftLocked();
    }

    const int length = ClampToInt(storage->GetSize());
    bool overrun = false;
    const int written = mRing.Write(storage->GetData(), length, &overrun, mHalveOnOverrun);
    if (written != length)
        KTAVAssertionFailed();
    if (overrun) {
        mOverwriteLog.Print(__func__, "RB: Ringbuffer overwrite - reset read timestamp to current write pos %s (was %s) <%s>",
                            timestamp.ToString().c_str(), mReadTimestamp.ToString().c_str(), mName.c_str());
        mReadTimestamp = timestamp;
    }
    if (mReadTimestamp.GetMicroseconds() < 0)
        mReadTimestamp = timestamp;
    mWriteEnd = timestamp + buffer->GetDuration();

    if (!formatChanged)
        return KTAVResult::Ok;
    result = buffer->CopyMediaFormat(&mFormat);
    if (result.Succeeded()) {
        if (const auto delegate = mDelegate.lock())
            (void)delegate->ReceiveMediaBuffer(KTAVUnitPtr(), buffer);
    }
    if (AudioFormat()) {
        // A ring of less than half a second keeps its newest half on overrun.
        if (GetCapacityDuration() < KTAVDuration::OneSecond() / 2.0)
            mHalveOnOverrun = true;
    }
    return result;
}

KTAVResult KTAVRingBuffer::PullBuffer(const KTAVTimestamp&, KTAVMediaBufferPtr*, bool)
{
    KTAVAssertionFailed();
    return KTAVResult::ErrNotImplemented;
}

KTAVResult KTAVRingBuffer::PullVideoBuffer(const KTAVTimestamp&, KTAVVideoBufferPtr*)
{
    KTAVAssertionFailed();
    return KTAVResult::ErrNotImplemented;
}

KTAVResult KTAVRingBuffer::PullAudioBufferForDuration(const KTAVTimestamp& time, KTAVAudioBufferPtr* out,
                                                      const KTAVDuration& duration)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (mRing.GetFill() <= 0 && !(mAbsorbDrift && mCushionReached))
        return KTAVResult::ErrNoData;
    if (out == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!mFormat)
        return KTAVResult::ErrInvalidState;
    if (duration.GetMicroseconds() <= kSmallestPullUs)
        return KTAVResult::ErrInvalidParameter;
    const auto format = AudioFormat();
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return PullLocked(time, out, format->GetSampleCountForDuration(duration.GetMicroseconds()));
}

KTAVResult KTAVRingBuffer::PullAudioBuffer(const KTAVTimestamp&, KTAVAudioBufferPtr* out, int64_t sampleCount)
{
    CNoxThreadMutexLocker lock(mMutex);
    return PullLocked(KTAVTimestamp::Invalid(), out, sampleCount);
}

KTAVResult KTAVRingBuffer::PullLocked(const KTAVTimestamp& time, KTAVAudioBufferPtr* out, int64_t sampleCount)
{
    // An empty ring behind a live source that has started may still repeat.
    if (mRing.GetFill() <= 0 && !(mAbsorbDrift && mCushionReached))
        return KTAVResult::ErrNoData;
    if (out == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!mFormat)
        return KTAVResult::ErrInvalidState;
    const auto format = AudioFormat();
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const int64_t bytesPerFrame = int64_t(BitsPerSample(format->GetSampleType())) * format->GetChannelCount() / 8;
    // No frames (or a format without bytes) is nothing anyone can ask for.
    if (sampleCount <= 0 || bytesPerFrame <= 0)
        return KTAVResult::ErrInvalidParameter;
    if (mAbsorbDrift && sampleCount <= mRing.GetSize() / bytesPerFrame) {
        KTAVResult absorbed = KTAVResult::Ok;
        if (AbsorbDriftLocked(*format, static_cast<int>(sampleCount * bytesPerFrame), time, out, &absorbed))
            return absorbed;
    }
    const int available = mRing.GetFill();
    if (sampleCount > available / bytesPerFrame) {
        const int64_t wanted = sampleCount > std::numeric_limits<int64_t>::max() / bytesPerFrame
                                   ? std::numeric_limits<int64_t>::max()
                                   : sampleCount * bytesPerFrame;
        mNotEnoughDataLog.Print(__func__, "RB: NOT ENOUGH DATA: read %d, max %d bytes <%s> - return error",
                                ClampToInt(wanted), available, mName.c_str());
        return KTAVResult::ErrInsufficientMemory;
    }
    const int requested = static_cast<int>(sampleCount * bytesPerFrame);

    KTAVAudioBufferPtr block = KTAVAudioBuffer::GetAudioBuffer(mName, requested, *format, nullptr, 0);
    if (!block) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVDuration duration(format->GetDurationForByteCount(requested));

    KTAVResult result = KTAVResult::Ok;
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferWriteLock writeLock(block, &storage, &result);
    if (!result.Succeeded() || !storage)
        return KTAVResult::ErrNoData;

    const int read = mRing.Read(storage->GetData(), requested, false);
    if (read < requested) {
        KTAVAssertionFailed();
        result = KTAVResult::ErrInsufficientMemory;
        duration = KTAVDuration(format->GetDurationForByteCount(read));
        mNotEnoughDataLog.Print(__func__, "RB: NOT ENOUGH DATA: Only read %d instead of %d bytes (%3d msec) <%s>", read,
                                requested, Milliseconds(duration.GetMicroseconds()), mName.c_str());
    }
    storage->SetSize(read);
    block->SetTimestamp(mReadTimestamp);
    block->SetDuration(duration);
    *out = block;
    mReadTimestamp += duration;
    return result;
}

KTAVResult KTAVRingBuffer::DropBuffersBefore(const KTAVTimestamp& time)
{
    CNoxThreadMutexLocker lock(mMutex);
    // Behind a live source the ring follows its fill, not the consumer's
    // clock: a device whose stamps lag (a slow clock, a busy host) keeps its
    // sound instead of having it replaced by silence.
    if (mRing.GetFill() <= 0 || mAbsorbDrift)
        return KTAVResult::OkNoDataChanged;
    if (!mFormat)
        return KTAVResult::ErrInvalidState;
    const auto format = AudioFormat();
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (mReadTimestamp.GetMicroseconds() / 1000 >= time.GetMicroseconds() / 1000)
        return KTAVResult::OkNoDataChanged;

    const int64_t dropBytes = format->GetByteCountForDuration((time - mReadTimestamp).GetMicroseconds());
    const int64_t keepBytes = mPreserveBuffer.load() ? format->GetByteCountForDuration(kPreservedUs) : 0;
    if (format->GetDurationForByteCount(dropBytes) <= kSmallestDropUs)
        return KTAVResult::OkNoDataChanged;

    const int available = mRing.GetFill();
    if (mPreserveBuffer.load() && keepBytes >= available)
        return KTAVResult::Ok;
    if (dropBytes >= available) {
        // The writer is behind: start again from a little silence.
        mDropBehindLog.Print(__func__, "RB: %s: Drop %d bytes (%d ms) => Not enough data: only %d available <%s>",
                             time.ToString().c_str(), ClampToInt(dropBytes),
                             Milliseconds((time - mReadTimestamp).GetMicroseconds()), available, mName.c_str());
        const KTAVDuration halfRing(format->GetDurationForByteCount(mRing.GetSize() / 2));
        (void)ResetWithSilence(std::min(KTAVDuration(kSilencePrimeUs), halfRing));
        return KTAVResult::ErrInsufficientMemory;
    }

    const int skipped = mRing.Skip(static_cast<int>(dropBytes));
    if (skipped == 0)
        return KTAVResult::Ok;
    const int64_t skippedUs = format->GetDurationForByteCount(skipped);
    if (skippedUs > KTAVDuration::OneMillisecond().GetMicroseconds()) {
        mDroppedLog.Print(__func__, "RB: Dropped %6d of %6d bytes (%s...%s -> %3d msec) <%s>", skipped, available,
                          mReadTimestamp.ToString().c_str(), time.ToString().c_str(), Milliseconds(skippedUs),
                          mName.c_str());
    }
    mReadTimestamp = time;
    return KTAVResult::Ok;
}

KTAVResult KTAVRingBuffer::ResetWithSilence(KTAVDuration duration)
{
    CNoxThreadMutexLocker lock(mMutex);
    const auto format = AudioFormat();
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (mWriteEnd.GetMicroseconds() < 0)
        return KTAVResult::ErrNotInitialized;
    if (duration >= GetCapacityDuration()) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidParameter;
    }
    const KTAVTimestamp start = mWriteEnd - duration;
    if (start.GetMicroseconds() < 0)
        return KTAVResult::ErrInvalidState;

    mRing.Reset();
    const int bytes = ClampToInt(format->GetByteCountForDuration(duration.GetMicroseconds()));
    if (bytes > 0) {
        const std::vector<uint8_t> silence(static_cast<size_t>(bytes), 0);
        bool overrun = false;
        mRing.Write(silence.data(), bytes, &overrun, mHalveOnOverrun);
    }
    mReadTimestamp = start;
    return KTAVResult::Ok;
}

KTAVDuration KTAVRingBuffer::GetCapacityDuration()
{
    CNoxThreadMutexLocker lock(mMutex);
    const auto format = AudioFormat();
    if (!format) {
        KTAVAssertionFailed();
        return KTAVDuration(-2);
    }
    return KTAVDuration(format->GetDurationForByteCount(mRing.GetSize()));
}

KTAVResult KTAVRingBuffer::ReservedOperation(const KTAVTimestamp&, int64_t)
{
    CNoxThreadMutexLocker lock(mMutex);
    return KTAVResult::ErrNotImplemented;
}

KTAVResult KTAVRingBuffer::GetStatistics(KTAVQueueStatistics* statistics)
{
    if (statistics == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return KTAVResult::Ok;
}

void KTAVRingBuffer::SetDelegate(std::shared_ptr<KTAVMediaBufferDelegate> delegate)
{
    CNoxThreadMutexLocker lock(mMutex);
    mDelegate = delegate;
}

void KTAVRingBuffer::SetQueueStrategy(std::shared_ptr<KTAVQueueStrategyInterface>) {}

void KTAVRingBuffer::SetVerboseLogging(bool verbose)
{
    CNoxThreadMutexLocker lock(mMutex);
    mVerboseLogging = verbose;
    // The writer-behind message stays throttled.
    mNotEnoughDataLog.SetForced(verbose);
    mDroppedLog.SetForced(verbose);
    mOverwriteLog.SetForced(verbose);
}

void KTAVRingBuffer::SetPreserveBuffer(bool preserve)
{
    mPreserveBuffer.store(preserve);
}
