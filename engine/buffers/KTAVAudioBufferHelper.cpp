/*
 * Converts the samples of one audio buffer into a new buffer of the wanted sample type. The owning
 * buffer calls Attach once and then ConvertSampleType under its own mutex; the helper takes no
 * lock for its converter, so direct callers must order their calls themselves. A conversion makes
 * or reuses the converter, sizes the output by the ratio of sample widths, and fills it with both
 * buffers locked.
 */
#include "engine/buffers/KTAVAudioBufferHelper.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "portable-core/base/KTAVAssertionFailed.h"

KTAVAudioBufferHelper::KTAVAudioBufferHelper(const std::string& name)
    : mName(name)
{
}

KTAVResult KTAVAudioBufferHelper::Attach(const std::weak_ptr<KTAVMediaBuffer>& buffer)
{
    mBuffer = buffer;
    const std::shared_ptr<KTAVMediaBuffer> locked = mBuffer.lock();
    const auto* audio = dynamic_cast<const KTAVAudioBuffer*>(locked.get());
    if (audio && audio->GetAudioFormat())
        return KTAVResult::Ok;
    KTAVAssertionFailed();
    return KTAVResult::ErrNullPointer;
}

KTAVResult KTAVAudioBufferHelper::ConvertSampleType(std::shared_ptr<KTAVAudioBuffer>* output,
                                                    KTAVAudioSampleType target)
{
    const std::shared_ptr<KTAVAudioBuffer> source = std::dynamic_pointer_cast<KTAVAudioBuffer>(mBuffer.lock());
    if (!source || !output) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }

    // The values given to working are placeholders: either the source's format replaces them, or
    // result becomes an error that returns before a buffer is made.
    KTAVResult result = KTAVResult::Ok;
    KTAVAudioFormat working(48000, 2, KTAVAudioSampleTypeFloat, 0);
    if (const std::shared_ptr<KTAVAudioFormat> format = source->GetAudioFormat())
        working = *format;
    else
        result = KTAVResult::ErrNullPointer;
    const KTAVAudioSampleType sourceType = working.GetSampleType();
    const int64_t sourceBits = working.GetBitsPerSample();
    const int64_t targetBits = KTAVGetAudioSampleTypeBits(target);
    // Equal types need no converter, as the bytes are simply copied. Reuse is decided by the
    // target alone, so the source's type and channel count must stay the same once a converter
    // exists.
    if (result.Succeeded() && target != sourceType && (!mConverter || mConverterTargetType != target)) {
        // Both members are cleared before the attempt, so a failed Create leaves no converter and
        // the type None, never a stale pair.
        mConverter.reset();
        mConverterTargetType = KTAVAudioSampleTypeNone;
        try {
            mConverter = CSampleFunnel::Create(KTAVSampleTypeToSampleFormatID(sourceType),
                                               KTAVSampleTypeToSampleFormatID(target),
                                               static_cast<int>(working.GetChannelCount()), CCountedPtr<CSampleFunnel::Filter>());
        } catch (int) {
            mConverter.reset();
        }
        if (mConverter)
            mConverterTargetType = target;
        else
            result = KTAVResult::ErrNullPointer;
    }
    if (!result.Succeeded())
        return result;
    // Only a direct call with a target of no sample size gets here with one
    // as its source type (no converter is made between equal types); the
    // sizes below would divide by it.
    if (sourceBits == 0)
        return KTAVResult::ErrInvalidParameter;

    const int64_t sourceCapacity = source->GetCapacity();
    const int64_t sourceUsed = source->GetDataSize();
    // Sizes scale with the sample width: 3840 bytes of 16-bit samples need 3840 * 32 / 16 = 7680
    // as float. Capacity and used size are scaled separately, so spare room is carried over too.
    const int64_t newCapacity = sourceCapacity * targetBits / sourceBits;
    const int64_t newUsed = sourceUsed * targetBits / sourceBits;
    // Rate, channel count and mask stay those of the source.
    working.SetSampleType(target);
    *output = KTAVAudioBuffer::GetAudioBuffer(mName, static_cast<uint32_t>(newCapacity), working, nullptr, 0);
    if (!*output)
        return KTAVResult::ErrNullPointer;

    std::shared_ptr<KTAVBufferRAM> sourceStorage;
    // The source is locked before the output, and from here on each path has to reach the matching
    // UnlockWrite.
    result = source->LockWrite<KTAVBufferRAM>(&sourceStorage);
    if (!result.Succeeded())
        return result;
    std::shared_ptr<KTAVBufferRAM> outputStorage;
    result = (*output)->LockWrite<KTAVBufferRAM>(&outputStorage);
    if (result.Succeeded()) {
        if (target == sourceType) {
            outputStorage->CopyFrom(sourceStorage->GetData(), sourceStorage->GetSize());
        } else if (mConverter) {
            // Counts samples over all channels, not frames: 7680 bytes of float give 7680 * 8 / 32
            // = 1920.
            const int64_t sampleCount = sourceStorage->GetSize() * 8 / sourceBits;
            try {
                mConverter->Convert(outputStorage->GetData(), sourceStorage->GetData(), static_cast<int>(sampleCount));
            } catch (int) {
                // The used bytes are not whole frames.
                result = KTAVResult::ErrInvalidParameter;
            }
        } else {
            result = KTAVResult::ErrNullPointer;
        }
        // The output was requested at full capacity, so its used size is now set to the converted
        // part.
        if (result.Succeeded())
            outputStorage->SetSize(newUsed);
        (*output)->UnlockWrite();
    }
    source->UnlockWrite();

    // The number of frames has not changed, so the source's time stamp and duration still hold.
    if (result.Succeeded()) {
        (*output)->SetTimestamp(source->GetTimestamp());
        (*output)->SetDuration(source->GetDuration());
    }
    return result;
}
