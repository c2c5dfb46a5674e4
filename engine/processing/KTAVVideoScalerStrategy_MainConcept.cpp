/*
 * Scales a picture by describing both sides and the settings as byte records and passing these to
 * the colour-space transform. Scale() checks and locks the two buffers, builds the records in
 * local vectors, runs the transform and maps its code to a KTAVResult. The handle made in the
 * constructor is the only state kept between calls, and mStrategyMutex guards its use and its
 * destruction.
 */
#include "engine/processing/KTAVVideoScalerStrategy_MainConcept.h"

#include "engine/processing/FillUCCFrameLayout.h"
#include "engine/processing/KTAVVideoScalerPictures.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstring>
#include <vector>

namespace {

int UCCCallback(void*, int, const char*)
{
    return 0;
}

void WriteInt32(uint8_t* record, size_t offset, int32_t value)
{
    // The records are plain bytes addressed by offset, so memcpy writes the value without needing
    // an aligned int32_t at that place.
    std::memcpy(record + offset, &value, sizeof(value));
}

// A frame-buffer record for one side, with the flags the transform reads
// at byte 164 (bit 0 always, bit 2 for RGB pictures). A picture larger than
// its storage gets a zero layout, which the transform refuses, so nothing
// is read or written past the storage.
void InitFrameBuffer(std::vector<uint8_t>* record, const KTAVVideoFormat& format, const KTAVBufferRAM& storage)
{
    UCCFrameLayout layout;
    FillUCCFrameLayout(&layout, static_cast<uint32_t>(format.mWidth), static_cast<uint32_t>(format.mHeight),
                       format.mFourCC);
    uint8_t* data = storage.GetData();
    if (!data || static_cast<int64_t>(layout.totalSize) > storage.GetCapacity())
        std::memset(&layout, 0, sizeof(layout));
    // The record must have its full size before UCC_InitFrameBuffer fills it and byte 164 is
    // touched.
    record->assign(kUCCFrameBufferSize, 0);
    UCC_InitFrameBuffer(record->data(), data, &layout);
    uint8_t& flags = (*record)[164];
    // Bit 2 is cleared first, so that mFullRange alone decides it, whatever the initialisation
    // left there.
    flags = static_cast<uint8_t>((flags | 0x01) & ~0x04);
    if (format.mFullRange)
        flags |= 0x04;
}

} // namespace

KTAVVideoScalerStrategy_MainConcept::KTAVVideoScalerStrategy_MainConcept()
    : KTAVVideoScalerStrategy(KTAVVideoScalerAlgorithmMainConcept)
    , mHandle(UCC_Create(&UCCCallback))
{
    if (!mHandle)
        KTAVAssertionFailed();
}

KTAVVideoScalerStrategy_MainConcept::~KTAVVideoScalerStrategy_MainConcept()
{
    CNoxThreadMutexLocker locker(mStrategyMutex);
    if (mHandle) {
        UCC_Destroy(mHandle);
        mHandle = nullptr;
    }
}

KTAVResult KTAVVideoScalerStrategy_MainConcept::Scale(const KTAVMediaBufferPtr& source,
                                                      const KTAVMediaBufferPtr& destination, int32_t quality)
{
    KTAVVideoScalerPictures pictures(source, destination);
    // A missing handle is reported only when both buffers are there; otherwise Check() below names
    // the missing buffer.
    if (pictures.HasBothSides() && !mHandle) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNotInitialized;
    }
    KTAVResult result = pictures.Check();
    if (!result.Succeeded() || !pictures.Lock(&result))
        return result;
    const KTAVVideoFormatPtr& sourceFormat = pictures.GetSourceFormat();
    const KTAVVideoFormatPtr& destinationFormat = pictures.GetDestinationFormat();
    const std::shared_ptr<KTAVBufferRAM>& sourceRAM = pictures.GetSourceRAM();
    const std::shared_ptr<KTAVBufferRAM>& destinationRAM = pictures.GetDestinationRAM();

    std::vector<uint8_t> parameters(kUCCTransformParametersSize, 0);
    WriteInt32(parameters.data(), 4, 4);
    WriteInt32(parameters.data(), 8, sourceFormat->mInterlaced ? 1 : 0);
    // The transform's scale runs the other way: quality 0 gives 2, 1 gives 1 and 2 gives 0. A
    // quality outside 0 to 2 also gives 0, the same as quality 2.
    WriteInt32(parameters.data(), 20, quality >= 0 && quality <= 2 ? 2 - quality : 0);
    WriteInt32(parameters.data(), 28, 4);

    std::vector<uint8_t> sourceRecord;
    InitFrameBuffer(&sourceRecord, *sourceFormat, *sourceRAM);
    std::vector<uint8_t> destinationRecord;
    InitFrameBuffer(&destinationRecord, *destinationFormat, *destinationRAM);
    WriteInt32(destinationRecord.data(), 80, 0);
    std::memset(destinationRecord.data() + 116, 0, sizeof(int64_t));

    int code = 0;
    {
        // Only the transform needs the mutex, since the records are local to this call; the shared
        // handle is used by one thread at a time.
        CNoxThreadMutexLocker locker(mStrategyMutex);
        code = UCC_Transform(mHandle, destinationRecord.data(), sourceRecord.data(), parameters.data());
    }
    switch (code) {
    case kUCCOk:
        return KTAVResult::Ok;
    case kUCCOutOfMemory:
        return KTAVResult::ErrInsufficientMemory;
    case kUCCInvalidParameter:
        return KTAVResult::ErrInvalidParameter;
    default:
        return KTAVResult::ErrUnknown;
    }
}
