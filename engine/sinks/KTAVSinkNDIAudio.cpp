// The NDI sink's audio path: float samples, split into one plane per
// channel, sent as one NDI audio frame.

#include "engine/sinks/KTAVSinkNDI.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/manager/KTAVManager.h"
#include "platform/posix/PosixThreadExtras.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstring>

KTAVResult KTAVSinkNDI::SendAudioFrame(const KTAVMediaBufferPtr& buffer)
{
    // The sound's thread takes the sender's lock as the picture's does: an
    // ordinary thread preempted while it holds the lock on a busy host would
    // stall the pictures' real-time thread behind it.
    static thread_local const bool kRealTime = PosixRequestRealTimeScheduling(kPosixStreamThreadPriority);
    (void)kRealTime;
    if (!buffer)
        return KTAVResult::ErrNullPointer;
    mLastAudioTimestamp.store(buffer->GetTimestamp().GetMicroseconds());
    if (mLastVideoTimestamp.load() < 0)
        return KTAVResult::OkNoDataChanged;

    auto block = std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer);
    if (!block || !block->GetAudioFormat()) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    std::shared_ptr<KTAVAudioBuffer> floats = block;
    if (block->GetAudioFormat()->GetSampleType() != KTAVAudioSampleTypeFloat) {
        floats.reset();
        block->ConvertToFloat(&floats);
    }
    const std::shared_ptr<KTAVAudioFormat> format = floats ? floats->GetAudioFormat() : nullptr;
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // A block without channels has no samples to split, and would divide by
    // zero below.
    const int64_t channels = format->GetChannelCount();
    if (channels <= 0)
        return KTAVResult::ErrInvalidFormat;

    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result = KTAVResult::ErrUnknown;
    KTAVMediaBufferReadLock readLock(floats, &ram, &result);
    if (!result.Succeeded() || !ram)
        return result.Succeeded() ? KTAVResult(KTAVResult::ErrNullPointer) : result;

    CNoxThreadMutexLocker locker(mLibLock);
    if (mLibInstance == nullptr || mLibMethods == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const std::shared_ptr<KTAVMemoryPoolRAM> pool = KTAVManager::GetInstance()->GetMemoryPoolRAM();
    // Whole frames only: every channel gets the same number of samples.
    const int64_t frames = ram->GetSize() / channels / static_cast<int64_t>(sizeof(float));
    const int64_t planeBytes = frames * static_cast<int64_t>(sizeof(float));
    const int64_t bytes = planeBytes * channels;
    unsigned char* planar = pool && bytes > 0 ? pool->Allocate(GetFriendlyName(), bytes, true) : nullptr;
    if (planar == nullptr)
        return result;

    const auto* in = reinterpret_cast<const float*>(ram->GetData());
    auto* out = reinterpret_cast<float*>(planar);
    if (format->IsPlanar()) {
        // Already one plane per channel: split as interleaved, its channels
        // would come out scrambled.
        std::memcpy(out, in, static_cast<size_t>(bytes));
    } else {
        for (int64_t k = 0; k < frames; ++k)
            for (int64_t c = 0; c < channels; ++c)
                out[c * frames + k] = in[k * channels + c];
    }

    NDIlib_audio_frame_v2_t ndiFrame{};
    ndiFrame.sample_rate = static_cast<int>(format->GetSampleRate());
    ndiFrame.no_channels = static_cast<int>(channels);
    ndiFrame.no_samples = static_cast<int>(frames);
    ndiFrame.timecode = buffer->GetTimestamp().GetMicroseconds() * 10;
    ndiFrame.p_data = out;
    ndiFrame.channel_stride_in_bytes = static_cast<int>(planeBytes);
    ndiFrame.p_metadata = nullptr;
    ndiFrame.timestamp = ndiFrame.timecode;
    mLibMethods->NDIlib_send_send_audio_v2(mLibInstance, &ndiFrame);
    pool->Release(planar);
    return result;
}
