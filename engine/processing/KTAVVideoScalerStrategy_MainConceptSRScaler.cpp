/*
 * Resizes a picture with a single SRScaler call on the raw memory of both buffers. Scale() checks
 * and locks the pictures, derives flags and strides from their formats, and compares each
 * picture's size with its storage before the call. After a successful call it records the
 * destination's size.
 */
#include "engine/processing/KTAVVideoScalerStrategy_MainConceptSRScaler.h"

#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoScalerPictures.h"
#include "platform/mainconcept/SRScaler.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

// The bytes a picture of the format takes.
int64_t PictureSize(const KTAVVideoFormat& format)
{
    // The cast comes first, so the whole product is computed in 64 bits. At 12 bits per pixel,
    // 1920 x 1080 gives 3110400 bytes.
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
    KTAVVideoScalerPictures pictures(source, destination);
    KTAVResult result = pictures.Check();
    if (!result.Succeeded() || !pictures.Lock(&result))
        return result;
    const KTAVVideoFormatPtr& sourceFormat = pictures.GetSourceFormat();
    const KTAVVideoFormatPtr& destinationFormat = pictures.GetDestinationFormat();
    const std::shared_ptr<KTAVBufferRAM>& sourceRAM = pictures.GetSourceRAM();
    const std::shared_ptr<KTAVBufferRAM>& destinationRAM = pictures.GetDestinationRAM();

    // Qualities 1 and 2 each have a flag value of their own; 0 and every other number share
    // 0x22000000.
    uint32_t flags = quality == 2 ? 0x22000001u : quality == 1 ? 0x22000002u : 0x22000000u;
    if (sourceFormat->mInterlaced)
        flags |= 0x100u;
    // Each side's stride follows the FourCC (2w for 'P010', whose second
    // plane would otherwise lie past the picture).
    const int32_t sourceStride = KTAVManager::GetCanvasStride(sourceFormat->mFourCC, sourceFormat->mWidth);
    const int32_t destinationStride = KTAVManager::GetCanvasStride(destinationFormat->mFourCC, destinationFormat->mWidth);

    // Pictures larger than their storage are refused before the scaler sees them.
    const bool fits = sourceRAM->GetData() && destinationRAM->GetData()
        && PictureSize(*sourceFormat) <= sourceRAM->GetCapacity()
        && PictureSize(*destinationFormat) <= destinationRAM->GetCapacity();
    // Pictures that do not fit skip the call and take the answer 0, so they leave through the same
    // error path as a refusal by the scaler.
    const int answer = fits ? SRScaler(nullptr, sourceFormat->mFourCC, sourceRAM->GetData(), sourceStride,
                                       sourceFormat->mWidth, sourceFormat->mHeight, destinationFormat->mFourCC,
                                       destinationRAM->GetData(), destinationStride, destinationFormat->mWidth,
                                       destinationFormat->mHeight, nullptr, flags, nullptr, nullptr)
                            : 0;
    if (answer <= 0) {
        KTAVAssertionFailed();
        return KTAVResult::ErrVideoScaler;
    }
    // The scaler writes through a bare pointer, so the buffer has to be told how many bytes now
    // count as its content. This happens only on success; a failed call leaves the recorded size
    // alone.
    destinationRAM->SetSize(PictureSize(*destinationFormat));
    return KTAVResult::Ok;
}
