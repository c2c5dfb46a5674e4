/*
 * Makes PCM buffers in RAM, with storage of their own or sharing another buffer's, and converts
 * them between 16-bit and float samples. Both public conversions end in ConvertToSampleType, which
 * makes one helper on first use and keeps it, so that its converter can serve later calls. The
 * recursive-style mHelperMutex guards that helper and is held for the whole conversion. The helper
 * refers back only weakly, so the two do not keep each other alive.
 */
#include "engine/buffers/KTAVAudioBuffer.h"

#include "engine/buffers/KTAVAudioBufferHelper.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"

KTAVAudioBuffer::KTAVAudioBuffer(const std::string& name, const KTAVAudioFormat& format)
    : KTAVMediaBuffer(name)
{
    // The buffer gets its own copy, so later changes to the caller's format do not reach it.
    mFormat = std::make_shared<KTAVAudioFormat>(format);
}

KTAVAudioBuffer::~KTAVAudioBuffer()
{
    // Waits for a conversion in progress before the helper goes.
    {
        CNoxThreadMutexLocker locker(mHelperMutex);
    }
    mHelper.reset();
}

std::shared_ptr<KTAVAudioBuffer> KTAVAudioBuffer::GetAudioBuffer(const std::string& name, int64_t size,
                                                                 const KTAVAudioFormat& format, const void* source,
                                                                 int64_t sourceSize)
{
    const int64_t bytesPerFrame = format.GetBytesPerFrame();
    if (bytesPerFrame == 0 || size < 0) {
        KTAVAssertionFailed();
        return nullptr;
    }
    if (size % bytesPerFrame != 0) {
        KTAVAssertionFailed();
        // With 4 bytes per frame, a size of 10 becomes 10 + 4 - 2 = 12.
        size = size + bytesPerFrame - size % bytesPerFrame;
    }
    std::shared_ptr<KTAVAudioBuffer> buffer(new KTAVAudioBuffer(name, format));
    if (!buffer->AllocateRAM(static_cast<uint32_t>(size), source, sourceSize).Succeeded())
        return nullptr;
    return buffer;
}

std::shared_ptr<KTAVAudioBuffer> KTAVAudioBuffer::ShareStorage(const std::shared_ptr<KTAVAudioBuffer>& samples)
{
    std::shared_ptr<KTAVAudioFormat> format = samples ? samples->GetAudioFormat() : nullptr;
    if (!format)
        return nullptr;
    std::shared_ptr<KTAVAudioBuffer> buffer(new KTAVAudioBuffer(samples->GetName(), *format));
    // AllocateRAM is skipped and the storage itself is taken over, so a write through either
    // buffer would show in both.
    buffer->mStorage = samples->mStorage;
    buffer->SetDuration(samples->GetDuration());
    return buffer;
}

KTAVResult KTAVAudioBuffer::CopyMediaFormat(std::shared_ptr<KTAVMediaFormat>* output) const
{
    const auto* audio = dynamic_cast<const KTAVAudioFormat*>(mFormat.get());
    if (!output || !audio) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    *output = std::make_shared<KTAVAudioFormat>(*audio);
    return KTAVResult::Ok;
}

std::shared_ptr<KTAVAudioFormat> KTAVAudioBuffer::GetAudioFormat() const
{
    return std::dynamic_pointer_cast<KTAVAudioFormat>(mFormat);
}

int64_t KTAVAudioBuffer::GetSampleCount() const
{
    const std::shared_ptr<KTAVAudioFormat> format = GetAudioFormat();
    if (!format)
        return 0;
    const int64_t bytesPerFrame = format->GetBytesPerFrame();
    if (bytesPerFrame == 0)
        return 0;
    // Multiplying first keeps the division exact for whole frames: 1920 bytes of 16-bit stereo
    // give 1920 * 2 / 4 = 960 samples, which is 480 frames.
    return (GetDataSize() * static_cast<int64_t>(format->GetChannelCount())) / bytesPerFrame;
}

KTAVResult KTAVAudioBuffer::ConvertToInt16(std::shared_ptr<KTAVAudioBuffer>* output)
{
    return ConvertToSampleType(output, KTAVAudioSampleTypeInt16);
}

KTAVResult KTAVAudioBuffer::ConvertToFloat(std::shared_ptr<KTAVAudioBuffer>* output)
{
    return ConvertToSampleType(output, KTAVAudioSampleTypeFloat);
}

std::shared_ptr<KTAVAudioBufferHelper> KTAVAudioBuffer::GetHelper()
{
    // The lock keeps this read of the pointer apart from its assignment in ConvertToSampleType; a
    // call from another thread waits until a running conversion ends.
    CNoxThreadMutexLocker locker(mHelperMutex);
    return mHelper;
}

KTAVResult KTAVAudioBuffer::ConvertToSampleType(std::shared_ptr<KTAVAudioBuffer>* output, KTAVAudioSampleType target)
{
    KTAVResult result = KTAVResult::Ok;
    CNoxThreadMutexLocker locker(mHelperMutex);
    if (!mHelper) {
        mHelper = std::make_shared<KTAVAudioBufferHelper>(mName);
        // Runs only when the helper is new. weak_from_this needs the buffer to be owned by a
        // shared_ptr, as those from the factories are; otherwise the pointer is empty and Attach
        // fails.
        result = mHelper->Attach(weak_from_this());
    }
    if (!mHelper) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (result.Succeeded())
        result = mHelper->ConvertSampleType(output, target);
    return result;
}
