#include "engine/processing/KTAVAudioLevelmeter.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/processing/KTAVMeterFloatSamples.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int kSampleFormatFloat = 6;
constexpr int kSampleRate = 48000;
constexpr double kFallRate = 48.0;

} // namespace

KTAVAudioLevelmeter::KTAVAudioLevelmeter(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter("KTAVAudioLevelmeter", KTAVAudioLevelmeter::GetPropertyList(), descriptor, 1, 1)
{
}

KTAVAudioLevelmeter::~KTAVAudioLevelmeter()
{
    if (IsInitialized()) {
        try {
            KTAVAudioLevelmeter::Deinit();
        } catch (...) {
        }
    }
}

const KVCMap* KTAVAudioLevelmeter::GetPropertyList()
{
    static const KVCMap* map =
        KVCMapBuilder<KTAVAudioLevelmeter>(KTAVFilter::GetPropertyList())
            .Double(kKTAVPropAudioVULevelDecreaseValue, KVCPropertyAccessReadWrite,
                    &KTAVAudioLevelmeter::SetVUDecreaseValue, &KTAVAudioLevelmeter::GetVUDecreaseValue)
            .Double(kKTAVPropAudioVULevelChannel1, KVCPropertyAccessReadOnly, nullptr,
                    &KTAVAudioLevelmeter::GetVULevelChannel1)
            .Double(kKTAVPropAudioVULevelChannel2, KVCPropertyAccessReadOnly, nullptr,
                    &KTAVAudioLevelmeter::GetVULevelChannel2)
            .Build();
    return map;
}

KTAVResult KTAVAudioLevelmeter::Init()
{
    return InitFilter(KTAVPinQueueModePassthrough, KTAVPinQueueModePassthrough);
}

KTAVResult KTAVAudioLevelmeter::InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    const KTAVResult result = KTAVFilter::InitFilter(inputMode, outputMode);
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    CNoxThreadMutexLocker lock(mMutex);
    mProcessor = std::make_unique<CNoxAudioProcessor>(kSampleFormatFloat, kMeterChannels, kSampleRate);
    mProcessor->SetVUDecreaseValue(kFallRate);
    return result;
}

void KTAVAudioLevelmeter::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    {
        CNoxThreadMutexLocker lock(mMutex);
        mProcessor.reset();
    }
    KTAVFilter::Deinit();
}

KTAVResult KTAVAudioLevelmeter::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int,
                                                         KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    if (!buffer || buffer->GetMediaType() != KTAVMediaTypeAudio)
        return KTAVResult::Ok;
    auto block = std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer);
    if (!block)
        return KTAVResult::ErrNullPointer;
    const auto format = block->GetAudioFormat();
    // Other sample types are measured through their float copy: 16-bit
    // samples read as floats give levels unrelated to the sound, two samples
    // making one float of any size (a half-scale tone reads the -144 dB
    // floor, a loud one far above full scale).
    if (format && format->GetSampleType() != KTAVAudioSampleTypeFloat) {
        KTAVAudioBufferPtr copy;
        if (!block->ConvertToFloat(&copy).Succeeded() || !copy)
            return KTAVResult::Ok;
        block = copy;
    }
    KTAVResult locked = KTAVResult::Ok;
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferReadLock readLock(block, &storage, &locked);
    if (!locked.Succeeded() || !storage)
        return KTAVResult::Ok;
    CNoxThreadMutexLocker lock(mMutex);
    if (mProcessor)
        KTAVMeterFloatSamples(*mProcessor, storage->GetData(), storage->GetSize(), mScratch);
    return KTAVResult::Ok;
}

double KTAVAudioLevelmeter::GetVULevel(int channel) const
{
    if (channel >= kMeterChannels) {
        KTAVAssertionFailed();
        return 0.0;
    }
    CNoxThreadMutexLocker lock(mMutex);
    if (!mProcessor)
        return 0.0;
    const double level = mProcessor->GetLevelDB(channel);
    if (level > 1.0)
        mProcessor->ResetLevels();
    return level;
}

void KTAVAudioLevelmeter::SetVUDecreaseValue(double decibelsPerSecond)
{
    CNoxThreadMutexLocker lock(mMutex);
    if (mProcessor)
        mProcessor->SetVUDecreaseValue(decibelsPerSecond);
}

double KTAVAudioLevelmeter::GetVUDecreaseValue() const
{
    CNoxThreadMutexLocker lock(mMutex);
    double value = 0.0;
    if (mProcessor)
        mProcessor->GetVUDecreaseValue(value);
    return value;
}
