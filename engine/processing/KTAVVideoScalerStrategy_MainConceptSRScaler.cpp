#include "engine/processing/KTAVVideoScalerStrategy_MainConceptSRScaler.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/processing/KTAVVideoScalerLineStride.h"
#include "platform/mainconcept/SRScaler.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

KTAVVideoFormatPtr VideoFormatOf(const KTAVMediaBufferPtr& buffer)
{
    auto* video = dynamic_cast<KTAVVideoBuffer*>(buffer.get());
    return video ? video->GetVideoFormat() : nullptr;
}

// The bytes a picture of the format takes.
int64_t PictureSize(const KTAVVideoFormat& format)
{
    return static_cast<int64_t>(format.mBitsPerPixel) * format.mWidth * format.mHeight / 8;
}

} // namespace

KTAVVideoScalerStrategy_MainConceptSRScaler::KTAVVideoScalerStrategy_MainConceptSRScaler()
    : KTAVVideoScalerStrategy(KTAVVideoScalerAlgorithmMainConceptSRScaler)
{
}

KTAVResult KTAVVideoScalerStrategy_MainConceptSRScaler::Scale(const KTAVMediaBufferPtr& source,
                                                              const KTAVMediaBufferPtr& destination, int32_t quality)
{
    if (!source || !destination) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const KTAVVideoFormatPtr sourceFormat = VideoFormatOf(source);
    const KTAVVideoFormatPtr destinationFormat = VideoFormatOf(destination);
    if (!sourceFormat || !destinationFormat) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNotInitialized;
    }

    KTAVResult result(KTAVResult::Ok);
    std::shared_ptr<KTAVBufferRAM> sourceRAM;
    KTAVMediaBufferReadLock readLock(source, &sourceRAM, &result);
    if (!readLock.IsLocked())
        return result;
    std::shared_ptr<KTAVBufferRAM> destinationRAM;
    KTAVMediaBufferWriteLock writeLock(destination, &destinationRAM, &result);
    if (!writeLock.IsLocked())
        return result;

    uint32_t flags = quality == 2 ? 0x22000001u : quality == 1 ? 0x22000002u : 0x22000000u;
    if (sourceFormat->mInterlaced)
        flags |= 0x100u;
    // Each side's stride follows the FourCC (2w for 'P010', whose second
    // plane would otherwise lie past the picture).
    const int32_t sourceStride = KTAVVideoScalerLineStride(sourceFormat->mFourCC, sourceFormat->mWidth);
    const int32_t destinationStride = KTAVVideoScalerLineStride(destinationFormat->mFourCC, destinationFormat->mWidth);

    // Pictures larger than their storage are refused before the scaler sees them.
    const bool fits = sourceRAM->GetData() && destinationRAM->GetData()
        && PictureSize(*sourceFormat) <= sourceRAM->GetCapacity()
        && PictureSize(*destinationFormat) <= destinationRAM->GetCapacity();
    const int answer = fits ? SRScaler(nullptr, sourceFormat->mFourCC, sourceRAM->GetData(), sourceStride,
                                       sourceFormat->mWidth, sourceFormat->mHeight, destinationFormat->mFourCC,
                                       destinationRAM->GetData(), destinationStride, destinationFormat->mWidth,
                                       destinationFormat->mHeight, nullptr, flags, nullptr, nullptr)
                            : 0;
    if (answer <= 0) {
        KTAVAssertionFailed();
        return KTAVResult::ErrVideoScaler;
    }
    destinationRAM->SetSize(PictureSize(*destinationFormat));
    return KTAVResult::Ok;
}
