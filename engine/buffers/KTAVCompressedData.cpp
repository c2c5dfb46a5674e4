/*
 * Makes buffers of coded media and copies them together with their format, timing and codec
 * configuration. The three codec fields form one state: a non-zero size means the bytes are owned
 * and must be freed, while size 0 means they are borrowed or absent. SetCodecConfig and
 * ClearCodecConfig keep that rule, and Clone depends on it when it hands the fields to the copy.
 */
#include "engine/buffers/KTAVCompressedData.h"

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <cstdlib>
#include <cstring>

KTAVCompressedData::KTAVCompressedData(const std::string& name)
    : KTAVMediaBuffer(name)
{
}

KTAVCompressedData::~KTAVCompressedData()
{
    ClearCodecConfig();
}

std::shared_ptr<KTAVCompressedData> KTAVCompressedData::GetDataBuffer(const std::string& name, uint32_t size,
                                                                      const void* source)
{
    if (size == 0) {
        KTAVAssertionFailed();
        return nullptr;
    }
    std::shared_ptr<KTAVCompressedData> buffer(new KTAVCompressedData(name));
    if (!buffer->AllocateRAM(size, source, size).Succeeded())
        return nullptr;
    return buffer;
}

KTAVResult KTAVCompressedData::SetMediaFormat(const std::shared_ptr<KTAVMediaFormat>& format)
{
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (mFormat) {
        KTAVMediaBuffer::SetMediaFormat(format);
        return KTAVResult::Ok;
    }
    // The first format is cloned, so later changes to the caller's object do not reach this
    // buffer. Once a format exists, the base class handles its replacement.
    std::shared_ptr<KTAVMediaFormat> copy = CloneFormat(*format);
    if (copy)
        mFormat = std::move(copy);
    else
        KTAVAssertionFailed();
    return KTAVResult::Ok;
}

KTAVResult KTAVCompressedData::SetCodecConfig(int32_t codecType, const void* bytes, uint64_t size)
{
    // The old configuration goes first, so bytes must not point into this object's own owned copy.
    // It also means that a failed allocation below leaves the type at -1 with no bytes.
    ClearCodecConfig();
    if (codecType == CodecTypeNone)
        return KTAVResult::Ok;
    if (bytes && size == 0) {
        // Only referred to: the giver keeps the bytes alive.
        mCodecConfigData = static_cast<uint8_t*>(const_cast<void*>(bytes));
    } else if (bytes) {
        auto* copy = static_cast<uint8_t*>(std::malloc(size));
        if (!copy)
            return KTAVResult::ErrInsufficientMemory;
        std::memcpy(copy, bytes, size);
        mCodecConfigData = copy;
        mCodecConfigSize = size;
    }
    mCodecType = codecType;
    return KTAVResult::Ok;
}

void KTAVCompressedData::ClearCodecConfig()
{
    // Only the size tells owned bytes from borrowed ones, so it has to be tested before it is
    // reset below.
    if (mCodecType != CodecTypeNone && mCodecConfigData && mCodecConfigSize != 0)
        std::free(mCodecConfigData);
    mCodecType = CodecTypeNone;
    mCodecConfigData = nullptr;
    mCodecConfigSize = 0;
}

const uint8_t* KTAVCompressedData::GetCodecConfigData() const
{
    return mCodecType == CodecTypeNone ? nullptr : mCodecConfigData;
}

uint64_t KTAVCompressedData::GetCodecConfigSize() const
{
    return (mCodecType == CodecTypeNone || !mCodecConfigData) ? 0 : mCodecConfigSize;
}

KTAVResult KTAVCompressedData::Clone(std::shared_ptr<KTAVCompressedData>* output)
{
    if (!output) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    *output = GetDataBuffer(mName, static_cast<uint32_t>(GetDataSize()), nullptr);
    // A source without used bytes ends here, because GetDataBuffer refuses size 0.
    if (!*output)
        return KTAVResult::ErrNullPointer;
    // The caller's pointer is already set, so after a failure further down it holds an incomplete
    // copy.
    const std::shared_ptr<KTAVCompressedData> copy = *output;

    std::shared_ptr<KTAVBufferRAM> sourceStorage;
    KTAVResult result = LockRead<KTAVBufferRAM>(&sourceStorage);
    if (!result.Succeeded())
        return result;
    std::shared_ptr<KTAVBufferRAM> copyStorage;
    result = copy->LockWrite<KTAVBufferRAM>(&copyStorage);
    if (result.Succeeded()) {
        copyStorage->CopyFrom(sourceStorage->GetData(), sourceStorage->GetSize());
        copy->UnlockWrite();
    }
    // The read lock is given back on both paths; the copy's write lock only when it was obtained.
    UnlockRead();
    if (!result.Succeeded())
        return result;

    result = CopyMediaInfo(shared_from_this(), copy);
    // Owned bytes, say 40 of them, are duplicated. Borrowed bytes travel with size 0, so the copy
    // refers to the same memory and the giver must keep it alive for both buffers.
    if (result.Succeeded() && copy.get() != this)
        result = copy->SetCodecConfig(mCodecType, mCodecConfigData, mCodecConfigSize);
    return result;
}

KTAVResult KTAVCompressedData::CopyMediaInfo(const KTAVMediaBufferPtr& source, const KTAVMediaBufferPtr& destination)
{
    if (!source || !destination) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (std::shared_ptr<KTAVMediaFormat> format = source->GetMediaFormat())
        destination->SetMediaFormat(format);
    destination->SetTimestamp(source->GetTimestamp());
    destination->SetDuration(source->GetDuration());
    destination->SetKeyFrame(source->IsKeyFrame());
    return KTAVResult::Ok;
}
