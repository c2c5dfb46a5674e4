#include "platform/coremedia/CMSampleBuffer.h"

#include <cstddef>
#include <cstring>
#include <vector>

CMSampleBuffer::CMSampleBuffer(CVImageBufferRef imageBuffer) : mImageBuffer(CVPixelBufferRetain(imageBuffer)) {}

CMSampleBuffer::CMSampleBuffer(CMAudioFormatDescriptionRef format, CMBlockBufferRef data)
    : mFormat(std::move(format)), mData(std::move(data))
{
}

CMSampleBuffer::~CMSampleBuffer()
{
    CVPixelBufferRelease(mImageBuffer);
}

CMSampleBufferRef CMSampleBufferCreateForImageBuffer(CVImageBufferRef imageBuffer)
{
    if (imageBuffer == nullptr)
        return nullptr;
    return std::make_shared<CMSampleBuffer>(imageBuffer);
}

CMSampleBufferRef CMSampleBufferCreateWithAudioData(const AudioStreamBasicDescription& description,
                                                    const void* bytes, size_t byteCount)
{
    if (bytes == nullptr || byteCount == 0 || description.mFormatID != kAudioFormatLinearPCM ||
        description.mChannelsPerFrame == 0)
        return nullptr;
    const auto* first = static_cast<const uint8_t*>(bytes);
    auto data = std::make_shared<CMBlockBuffer>(std::vector<uint8_t>(first, first + byteCount));
    return std::make_shared<CMSampleBuffer>(std::make_shared<CMAudioFormatDescription>(description), std::move(data));
}

CVImageBufferRef CMSampleBufferGetImageBuffer(const CMSampleBufferRef& sample)
{
    return sample ? sample->GetImageBuffer() : nullptr;
}

CMFormatDescriptionRef CMSampleBufferGetFormatDescription(const CMSampleBufferRef& sample)
{
    return sample ? sample->GetFormatDescription() : nullptr;
}

OSStatus CMSampleBufferGetAudioBufferListWithRetainedBlockBuffer(const CMSampleBufferRef& sample,
                                                                 size_t* bufferListSizeNeededOut,
                                                                 AudioBufferList* bufferListOut,
                                                                 size_t bufferListSize, const void*, const void*,
                                                                 uint32_t, CMBlockBufferRef* blockBufferOut)
{
    if (!sample || blockBufferOut == nullptr)
        return kCMSampleBufferError_RequiredParameterMissing;
    const CMAudioFormatDescriptionRef& format = sample->GetFormatDescription();
    const CMBlockBufferRef& data = sample->GetDataBuffer();
    if (!format || !data)
        return kCMSampleBufferError_BufferHasNoSampleSizes;
    const AudioStreamBasicDescription& description = format->GetStreamBasicDescription();
    const bool planar = (description.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
    const uint32_t count = planar ? description.mChannelsPerFrame : 1;
    const size_t needed = offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * count;
    if (bufferListSizeNeededOut != nullptr)
        *bufferListSizeNeededOut = needed;
    if (bufferListOut == nullptr)
        return kCMSampleBufferError_RequiredParameterMissing;
    if (bufferListSize < needed)
        return kCMSampleBufferError_ArrayTooSmall;
    // Planes of non-interleaved audio lie one after the other in the block.
    const size_t planeBytes = data->GetDataLength() / count;
    bufferListOut->mNumberBuffers = count;
    AudioBuffer* buffers = bufferListOut->mBuffers;
    for (uint32_t index = 0; index < count; ++index) {
        buffers[index].mNumberChannels = planar ? 1 : description.mChannelsPerFrame;
        buffers[index].mDataByteSize = static_cast<uint32_t>(planeBytes);
        buffers[index].mData = data->GetData() + planeBytes * index;
    }
    *blockBufferOut = data;
    return noErr;
}
