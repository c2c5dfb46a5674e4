/*
 * Sums float blocks from several inputs into one open block and hands it over at the pull.
 * AddInput first asks PrepareMixBuffer whether the block opens a new mix; the answer
 * OkNoDataChanged sends it on to CheckAudioBuffer and the summing loop instead. The stored channel
 * and sample counts come from the last block opened, and later blocks are measured against them.
 * The methods call each other with mMutex held and lock it again, so the mutex has to be
 * recursive.
 */
#include "engine/processing/KTAVAudioMixerNode.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "platform/accelerate/vDSP.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>

KTAVAudioMixerNode::KTAVAudioMixerNode() : mLogThrottle(KTAVDuration(KTAVDuration::OneMinute().GetMicroseconds() * 2), 0)
{
}

void KTAVAudioMixerNode::Reset()
{
    CNoxThreadMutexLocker lock(mMutex);
    mMixBuffer.reset();
    // With -1 the first block added afterwards, from whichever input, claims the base role in
    // PrepareMixBuffer.
    mBaseInput = -1;
    mRouted.fill(false);
}

void KTAVAudioMixerNode::SetInputRouted(int input, bool routed)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (input >= 0 && input < kInputCount)
        mRouted[input] = routed;
}

bool KTAVAudioMixerNode::IsInputRouted(int input)
{
    CNoxThreadMutexLocker lock(mMutex);
    return input >= 0 && input < kInputCount && mRouted[input];
}

int KTAVAudioMixerNode::GetBaseInput()
{
    CNoxThreadMutexLocker lock(mMutex);
    return mBaseInput;
}

void KTAVAudioMixerNode::SetBaseInput(int input)
{
    CNoxThreadMutexLocker lock(mMutex);
    mBaseInput = input;
}

KTAVAudioBufferPtr KTAVAudioMixerNode::GetMixBuffer()
{
    CNoxThreadMutexLocker lock(mMutex);
    return mMixBuffer;
}

KTAVResult KTAVAudioMixerNode::AddInput(const KTAVAudioBufferPtr& block, int n, double g, bool* opened)
{
    if (opened != nullptr)
        *opened = false;
    if (!block)
        return KTAVResult::ErrNullPointer;
    if (n < 0 || n >= kInputCount)
        return KTAVResult::ErrInvalidParameter;
    CNoxThreadMutexLocker lock(mMutex);
    // This has to run before the null test, since it may itself open the block. A null mMixBuffer
    // afterwards means that another input came while nothing was open, or that the very first
    // conversion failed.
    KTAVResult r = PrepareMixBuffer(block, n);
    if (!mMixBuffer)
        return KTAVResult::ErrNullPointer;
    const float gain = static_cast<float>(g);
    if (r.IsCode(KTAVResult::OkNoDataChanged)) {
        r = CheckAudioBuffer(block);
        if (!r.Succeeded())
            return r;
        std::shared_ptr<KTAVBufferRAM> mix;
        std::shared_ptr<KTAVBufferRAM> source;
        // The two pointers are declared ahead of the locks that fill them, so they are destroyed
        // after the locks let go.
        KTAVMediaBufferWriteLock mixLock(mMixBuffer, &mix, &r);
        if (!r.Succeeded())
            return r;
        KTAVMediaBufferReadLock sourceLock(block, &source, &r);
        if (!r.Succeeded())
            return r;
        // Both counts were checked equal; the byte sizes bound the loop as well.
        const uint64_t available = static_cast<uint64_t>(std::min(mix->GetSize(), source->GetSize())) / sizeof(float);
        const uint64_t count = std::min(mSampleCount, available);
        auto* out = reinterpret_cast<float*>(mix->GetData());
        const auto* in = reinterpret_cast<const float*>(source->GetData());
        for (uint64_t k = 0; k < count; ++k) {
            const float product = in[k] * gain;
            // The sum is not clamped: a sample of 0.8 at gain 1.0 over a stored 0.5 leaves 1.3.
            out[k] = product + out[k];
        }
        return KTAVResult::OkNoDataChanged;
    }
    if (!r.Succeeded())
        return r;
    if (opened != nullptr)
        *opened = true;
    // The base block was copied at full level, so only a gain below 1.0 needs this pass, done in
    // place; at 1.0 or above the copy stays as it is.
    if (g < 1.0) {
        std::shared_ptr<KTAVBufferRAM> mix;
        KTAVMediaBufferWriteLock mixLock(mMixBuffer, &mix, &r);
        if (r.Succeeded()) {
            const uint64_t available = static_cast<uint64_t>(mix->GetSize()) / sizeof(float);
            auto* data = reinterpret_cast<float*>(mix->GetData());
            vDSP_vsmul(data, 1, &gain, data, 1, std::min(mSampleCount, available));
        }
    }
    return r;
}

KTAVResult KTAVAudioMixerNode::PrepareMixBuffer(const KTAVAudioBufferPtr& block, int n)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (n < 0 || n >= kInputCount)
        return KTAVResult::ErrInvalidParameter;
    // With base input 2, a block of input 5 leaves here and is added by the caller; with -1 it
    // goes on and input 5 becomes the base.
    if (mBaseInput != n && mBaseInput != -1)
        return KTAVResult::OkNoDataChanged;
    if (mBaseInput == -1)
        mBaseInput = n;
    KTAVAudioBufferPtr copy;
    KTAVResult r = block->ConvertToFloat(&copy);
    // The open block and its counts change together and only on success, so after a failed
    // conversion the previous block stays open with counts that still fit it.
    if (r.Succeeded() && copy) {
        mMixBuffer = copy;
        const auto format = copy->GetAudioFormat();
        mChannelCount = format ? format->GetChannelCount() : 0;
        mSampleCount = static_cast<uint64_t>(copy->GetSampleCount());
    } else if (r.Succeeded()) {
        r = KTAVResult::ErrNullPointer;
    }
    return r;
}

KTAVResult KTAVAudioMixerNode::CheckAudioBuffer(const KTAVAudioBufferPtr& block)
{
    CNoxThreadMutexLocker lock(mMutex);
    const auto format = block->GetAudioFormat();
    const uint32_t channels = format ? format->GetChannelCount() : 0;
    const int64_t samples = block->GetSampleCount();
    // The sign is tested before the cast, because a negative count would turn into a huge unsigned
    // one.
    if (channels != mChannelCount || samples < 0 || static_cast<uint64_t>(samples) != mSampleCount) {
        mLogThrottle.Print("KTAVResult KTAVAudioMixerNode::CheckAudioBuffer(const KTAVAudioBufferPtr)",
                           "Input buffer doesn't match to mixer buffer -> mix/src: %d/%d samples, mix/src: %d/%d channels",
                           static_cast<int>(mSampleCount), static_cast<int>(samples), static_cast<int>(mChannelCount),
                           static_cast<int>(channels));
        return KTAVResult::ErrInvalidFormat;
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVAudioMixerNode::PullMixBuffer(KTAVUnitOutputPin& pin, const KTAVTimestamp& time,
                                             KTAVAudioBufferPtr* out, const KTAVDuration& duration)
{
    CNoxThreadMutexLocker lock(mMutex);
    KTAVAudioBufferPtr pulled;
    const KTAVResult result = pin.PullAudioBufferForDuration(time, &pulled, duration);
    // The same object must have come out: pulling an older queued block leaves the open one open.
    // The mutex is held across pull and reset, so AddInput cannot write into the block in between.
    if (result.Succeeded() && pulled && pulled == mMixBuffer)
        mMixBuffer.reset();
    if (out != nullptr)
        *out = pulled;
    return result;
}
