#include "engine/codecs/KTAVAudioDecoderAAC_MainConcept.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstring>

namespace {

constexpr int64_t kOutputInt16 = 2;
constexpr int64_t kOutputFloat = 6;

const std::string kPropDeliverImmediately = "Deliver Immediately";
const std::string kPropOutputFloat = "Output Float";
const std::string kPropBitstreamFormat = "Bitstream Format";
const std::string kPropOutputBufferSize = "Output Buffer Size (Bytes)";
const std::string kPropInsertSilenceOnError = "Insert Silence On Error";
const std::string kPropMaxOutputChannels = "Max Output Channels";
const std::string kPropOutputFormat = "Output Format";
const std::string kPropDecoderHE = "Decoder HE";

// The format of the decoded samples: the stream's rate and channels, channel
// mask 0, interleaved; 16-bit for output format 2, else float.
KTAVAudioFormat MakeDecodedAudioFormat(uint32_t rate, uint32_t channels, int64_t outputFormat)
{
    return KTAVAudioFormat(rate, channels,
                           outputFormat == kOutputInt16 ? KTAVAudioSampleTypeInt16 : KTAVAudioSampleTypeFloat, 0);
}

void PutWord(uint8_t* record, size_t offset, int64_t value)
{
    const auto word = static_cast<int32_t>(value);
    std::memcpy(record + offset, &word, sizeof word);
}

uint32_t ReadWord(const uint8_t* record, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

} // namespace

const KVCMap* KTAVAudioDecoderAAC_MainConcept::GetPropertyList()
{
    using C = KTAVAudioDecoderAAC_MainConcept;
    static const KVCMap* map =
        KVCMapBuilder<C>(KTAVFilter::GetPropertyList())
            .Bool(kPropDeliverImmediately, KVCPropertyAccessReadWrite, &C::SetDeliverImmediately,
                  &C::GetDeliverImmediately)
            .Bool(kPropOutputFloat, KVCPropertyAccessReadWrite, &C::SetOutputFloat, &C::GetOutputFloat)
            .Int(kPropBitstreamFormat, KVCPropertyAccessReadWrite, &C::SetBitStreamFormat, &C::GetBitStreamFormat)
            .Int(kPropOutputBufferSize, KVCPropertyAccessReadWrite, &C::SetOutputBufferSize,
                 &C::GetOutputBufferSize)
            .Int(kPropInsertSilenceOnError, KVCPropertyAccessReadWrite, &C::SetInsertSilenceOnError,
                 &C::GetInsertSilenceOnError)
            .Int(kPropMaxOutputChannels, KVCPropertyAccessReadWrite, &C::SetMaxOutputChannels,
                 &C::GetMaxOutputChannels)
            .Int(kPropOutputFormat, KVCPropertyAccessReadWrite, &C::SetOutputFormat, &C::GetOutputFormat)
            .Int(kPropDecoderHE, KVCPropertyAccessReadWrite, &C::SetDecodeHE, &C::GetDecodeHE)
            .Bool(kKTAVCmdFlush, KVCPropertyAccessWriteOnly, &C::DoFlush, nullptr)
            .Observer(kKTAVPropCommonObserver)
            .Build();
    return map;
}

KTAVAudioDecoderAAC_MainConcept::KTAVAudioDecoderAAC_MainConcept(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilterMainConcept("KTAVAudioDecoderAAC_MainConcept", GetPropertyList(), descriptor, 1, 1)
{
}

KTAVAudioDecoderAAC_MainConcept::~KTAVAudioDecoderAAC_MainConcept()
{
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    if (IsInitialized())
        KTAVAudioDecoderAAC_MainConcept::Deinit();
    CloseDecoder();
    CNoxThreadMutexLocker locker(mOutputMutex);
    FreeOutputBuffer();
}

KTAVResult KTAVAudioDecoderAAC_MainConcept::Init()
{
    KTAVAssertionFailed();
    return KTAVFilter::Init();
}

KTAVResult KTAVAudioDecoderAAC_MainConcept::InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    KTAVResult result = KTAVFilter::InitFilter(inputMode, outputMode);
    {
        CNoxThreadMutexLocker output(mOutputMutex);
        CNoxThreadMutexLocker decoder(mDecoderMutex);
        if (result.Succeeded() && (!mOutputBlock || mOutputBlock->data == nullptr))
            result = AllocateOutputBuffer();
        if (result.Succeeded())
            result = OpenDecoder();
    }
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        KTAVAudioDecoderAAC_MainConcept::Deinit();
    return result;
}

void KTAVAudioDecoderAAC_MainConcept::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    CloseDecoder();
    {
        CNoxThreadMutexLocker locker(mOutputMutex);
        FreeOutputBuffer();
    }
    KTAVFilter::Deinit();
}

uint32_t KTAVAudioDecoderAAC_MainConcept::Info(uint32_t id, void* pointer, uint32_t size)
{
    return mDecoder->table->info(mDecoder, 0, id, pointer, size);
}

KTAVResult KTAVAudioDecoderAAC_MainConcept::OpenDecoder()
{
    CNoxThreadMutexLocker output(mOutputMutex);
    CNoxThreadMutexLocker decoder(mDecoderMutex);
    // A stream opened before (by a property set ahead of InitFilter) goes first.
    if (mDecoder != nullptr)
        CloseDecoder();
    mDecoder = open_AACin_Audio_stream_ex(GetResourceCallback(), 0, 0);
    if (mDecoder == nullptr)
        return KTAVResult::ErrNullPointer;
    uint8_t configuration[MCRecord::kAacConfigurationSize];
    std::memset(configuration, 0xFF, sizeof configuration);
    PutWord(configuration, MCRecord::kAacBitStreamFormat, mBitStreamFormat.load());
    PutWord(configuration, MCRecord::kAacMaxChannels, mMaxOutputChannels.load());
    PutWord(configuration, MCRecord::kAacOutputFormat, mOutputFormat.load());
    PutWord(configuration, MCRecord::kAacDecodeHE, mDecodeHE.load());
    PutWord(configuration, MCRecord::kAacSilenceOnError, mInsertSilenceOnError.load());
    const KTAVResult result(KTAVResultKind::MainConcept,
                            Info(kMCAacConfiguration, configuration, sizeof configuration));
    if (result.Succeeded())
        ResetDecoder();
    return result;
}

void KTAVAudioDecoderAAC_MainConcept::ResetDecoder()
{
    CNoxThreadMutexLocker output(mOutputMutex);
    CNoxThreadMutexLocker decoder(mDecoderMutex);
    if (mDecoder != nullptr) {
        DrainDecoder(false);
        Info(kMCAacReset, nullptr, 0);
    }
    mHasDecodedOutput = false;
}

void KTAVAudioDecoderAAC_MainConcept::CloseDecoder()
{
    DrainDecoder(false);
    CNoxThreadMutexLocker output(mOutputMutex);
    CNoxThreadMutexLocker decoder(mDecoderMutex);
    CloseStream(mDecoder);
}

void KTAVAudioDecoderAAC_MainConcept::DrainDecoder(bool deliver)
{
    for (;;) {
        CNoxThreadMutexLocker output(mOutputMutex);
        CNoxThreadMutexLocker decoder(mDecoderMutex);
        if (mDecoder == nullptr || !mOutputBlock || mOutputBlock->data == nullptr)
            return;
        mOutputBlock->size = static_cast<uint64_t>(mBlockCapacity);
        Info(kMCAacOutput, mOutputBlock.get(), sizeof(OutputDescriptor));
        const uint32_t fed = mDecoder->table->feed(mDecoder, nullptr, 0);
        const uint32_t status = Info(kMCAacStatus, nullptr, 0);
        if ((status & kMCAacStatusFailed) != 0)
            return;
        if (deliver)
            DeliverDecodedAudio(status);
        if (fed == 0)
            return;
    }
}

void KTAVAudioDecoderAAC_MainConcept::DoFlush(bool)
{
    DrainDecoder(false);
}

KTAVResult KTAVAudioDecoderAAC_MainConcept::AllocateOutputBuffer()
{
    CNoxThreadMutexLocker locker(mOutputMutex);
    FreeOutputBuffer();
    mOutputBlock = std::make_unique<OutputDescriptor>();
    const int64_t size = mOutputBufferSize.load();
    const std::shared_ptr<KTAVMemoryPoolRAM> pool = KTAVManager::GetInstance()->GetMemoryPoolRAM();
    if (size > 0 && pool)
        mOutputBlock->data = pool->Allocate(GetFriendlyName(), size, true);
    mBlockCapacity = mOutputBlock->data != nullptr ? size : 0;
    mOutputBlock->size = static_cast<uint64_t>(mBlockCapacity);
    return mOutputBlock->data != nullptr ? KTAVResult::Ok : KTAVResult::ErrNullPointer;
}

void KTAVAudioDecoderAAC_MainConcept::FreeOutputBuffer()
{
    CNoxThreadMutexLocker locker(mOutputMutex);
    if (mOutputBlock && mOutputBlock->data != nullptr) {
        if (const std::shared_ptr<KTAVMemoryPoolRAM> pool = KTAVManager::GetInstance()->GetMemoryPoolRAM())
            pool->Release(mOutputBlock->data);
    }
    mOutputBlock.reset();
    mBlockCapacity = 0;
}

void KTAVAudioDecoderAAC_MainConcept::SetOutputBufferSize(int64_t value)
{
    CNoxThreadMutexLocker locker(mOutputMutex);
    if (value == mOutputBufferSize.load())
        return;
    FreeOutputBuffer();
    mOutputBufferSize.store(value);
    AllocateOutputBuffer();
}

void KTAVAudioDecoderAAC_MainConcept::SetDecoderProperty(std::atomic<int64_t>& field, int64_t value)
{
    if (field.load() == value)
        return;
    CNoxThreadMutexLocker output(mOutputMutex);
    CNoxThreadMutexLocker decoder(mDecoderMutex);
    CloseDecoder();
    field.store(value);
    OpenDecoder();
}

void KTAVAudioDecoderAAC_MainConcept::DetectBitStreamFormat(const uint8_t* data, int64_t size)
{
    if (data == nullptr || size < 2)
        return;
    const auto length = static_cast<uint32_t>(std::min<int64_t>(size, UINT32_MAX));
    SetBitStreamFormat(IsAdtsFrame(data, length) ? 0 : 4);
}

KTAVResult KTAVAudioDecoderAAC_MainConcept::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int,
                                                                     KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    if (!std::dynamic_pointer_cast<KTAVCompressedData>(buffer)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVResult result = KTAVResult::Ok;
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferReadLock lock(buffer, &storage, &result);
    if (!result.Succeeded())
        return result;
    if (!storage)
        return KTAVResult::ErrNullPointer;
    const uint8_t* data = storage->GetData();
    int64_t remaining = data != nullptr ? storage->GetSize() : 0;
    DetectBitStreamFormat(data, remaining);

    CNoxThreadMutexLocker output(mOutputMutex);
    if (!mOutputBlock || mOutputBlock->data == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    while (remaining > 0) {
        uint32_t consumed = 0;
        uint32_t status = 0;
        {
            CNoxThreadMutexLocker decoder(mDecoderMutex);
            if (mDecoder == nullptr) {
                KTAVAssertionFailed();
                return KTAVResult::ErrNullPointer;
            }
            const auto count = static_cast<uint32_t>(std::min<int64_t>(remaining, UINT32_MAX));
            mOutputBlock->size = static_cast<uint64_t>(mBlockCapacity);
            Info(kMCAacOutput, mOutputBlock.get(), sizeof(OutputDescriptor));
            consumed = std::min(mDecoder->table->feed(mDecoder, data, count), count);
            if (consumed > 0 && !mHasDecodedOutput && mOutputBlock->size == 0)
                consumed = std::min(mDecoder->table->feed(mDecoder, data, 1), count);
            status = Info(kMCAacStatus, nullptr, 0);
            if ((status & kMCAacStatusFailed) != 0)
                KTAVAssertionFailed();
            if (status == 0 && mDeliverImmediately.load()) {
                mDecoder->table->feed(mDecoder, nullptr, 0);
                status = Info(kMCAacStatus, nullptr, 0);
            }
        }
        mLastInputTimestamp = buffer->GetTimestamp().GetMicroseconds();
        DeliverDecodedAudio(status);
        // A feed that took nothing and gave nothing would repeat forever.
        if (consumed == 0 && (status & kMCAacStatusFrameReady) == 0)
            break;
        data += consumed;
        remaining -= consumed;
    }
    return KTAVResult::Ok;
}

KTAVResult KTAVAudioDecoderAAC_MainConcept::DeliverDecodedAudio(uint32_t status)
{
    CNoxThreadMutexLocker output(mOutputMutex);
    if (!mOutputBlock || mOutputBlock->data == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const uint64_t decoded = std::min<uint64_t>(mOutputBlock->size, static_cast<uint64_t>(mBlockCapacity));
    if (decoded == 0 || (status & kMCAacStatusFrameReady) == 0)
        return KTAVResult::ErrNoData;
    uint32_t rate = 0;
    uint32_t channels = 0;
    {
        CNoxThreadMutexLocker decoder(mDecoderMutex);
        if (mDecoder == nullptr) {
            KTAVAssertionFailed();
            return KTAVResult::ErrNullPointer;
        }
        uint8_t* description = nullptr;
        Info(kMCAacDescription, &description, 64);
        if (description == nullptr)
            return KTAVResult::ErrNoData;
        rate = ReadWord(description, MCRecord::kAacDescriptionRate);
        channels = ReadWord(description, MCRecord::kAacDescriptionChannels);
    }
    const int64_t outputFormat = mOutputFormat.load();
    const bool int16 = outputFormat == kOutputInt16;
    const KTAVAudioFormat format = MakeDecodedAudioFormat(rate, channels, outputFormat);
    // A description without rate or channels gives no buffer.
    if (rate == 0 || channels == 0)
        return KTAVResult::ErrNoData;
    auto audio = KTAVAudioBuffer::GetAudioBuffer(GetFriendlyName(), static_cast<int64_t>(decoded), format,
                                                 mOutputBlock->data, static_cast<int64_t>(decoded));
    if (!audio) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    mHasDecodedOutput = true;
    audio->SetTimestamp(KTAVTimestamp(mLastInputTimestamp));
    const uint64_t bytesPerSample = int16 ? 2 : 4;
    audio->SetDuration(KTAVDuration(static_cast<int64_t>(decoded * 1000000 / (bytesPerSample * channels * rate))));
    if (outputFormat != kOutputInt16 && outputFormat != kOutputFloat)
        KTAVAssertionFailed();
    std::shared_ptr<KTAVAudioBuffer> delivered = audio;
    KTAVResult result = KTAVResult::Ok;
    if (mOutputFloat.load() && int16)
        result = audio->ConvertToFloat(&delivered);
    else if (!mOutputFloat.load() && outputFormat == kOutputFloat)
        result = audio->ConvertToInt16(&delivered);
    if (!result.Succeeded())
        return result;
    if (!delivered)
        return KTAVResult::ErrNullPointer;
    return WriteBufferToOutputPin(0, delivered);
}
