/*
 * Turns audio buffers into AAC frames through a codec library that answers by callbacks.
 * InputMediaBufferReceived checks a buffer, opens the encoder if none is open and feeds it 16-bit
 * samples. During that feed, or during the drain in CloseEncoder, the library asks for memory
 * (RequestOutputBuffer), reports the bytes written (ConfirmOutputBytes) and gives the frame's time
 * (HandleAuxInfo), which sends the frame. That order matters, as mPendingBuffer and
 * mPendingStorage hold one frame at a time. mMutex guards this state and is taken again by nested
 * calls on the same thread, so it has to stay re-entrant.
 */
#include "engine/codecs/KTAVAudioEncoderAacMainConcept.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "platform/mainconcept/MCCodecLibrary.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstdlib>
#include <cstring>

namespace {

// Kilobits per second of the library's bit-rate codes 1 to 31.
const uint32_t kBitrateKbps[31] = {6,   7,   8,   10,  12,  14,  16,  20,  24,  28,  32,  40,  48,  56,  64, 80,
                                   96,  112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1024};

// The width written is sizeof T, so callers name T explicitly to match the library's field. The
// copy by bytes needs no alignment of the offset.
template <class T>
void PutField(uint8_t* record, size_t offset, T value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

// The unit's address was stored in the record by OpenEncoder; a null record or an empty owner
// field gives null, and the callbacks below then answer null or 0.
KTAVAudioEncoderAacMainConcept* OwnerOf(void* record)
{
    if (record == nullptr)
        return nullptr;
    KTAVAudioEncoderAacMainConcept* owner = nullptr;
    std::memcpy(&owner, static_cast<uint8_t*>(record) + MCRecord::kOutOwner, sizeof owner);
    return owner;
}

uint8_t* RequestCallback(void* record, uint32_t size)
{
    auto* owner = OwnerOf(record);
    return owner != nullptr ? owner->RequestOutputBuffer(size) : nullptr;
}

uint32_t ConfirmCallback(void* record, uint32_t count)
{
    auto* owner = OwnerOf(record);
    return owner != nullptr ? owner->ConfirmOutputBytes(count) : 0;
}

uint32_t AuxInfoCallback(void* record, uint32_t offset, uint32_t id, void* info, uint32_t size)
{
    auto* owner = OwnerOf(record);
    return owner != nullptr ? owner->HandleAuxInfo(offset, id, info, size) : 0;
}

} // namespace

const KVCMap* KTAVAudioEncoderAacMainConcept::GetPropertyList()
{
    using C = KTAVAudioEncoderAacMainConcept;
    // Built once, on the first call, and shared by all instances. It extends the filter's own
    // list, and being static it can be used by the constructor before the base exists.
    static const KVCMap* map =
        KVCMapBuilder<C>(KTAVFilter::GetPropertyList())
            .Json(kKTAVPropAudioEncoderConfiguration, KVCPropertyAccessReadWrite, &C::SetAudioEncoderConfig,
                  &C::GetAudioEncoderConfig)
            .Int(kKTAVPropMaxAllowedTimestampGapMs, KVCPropertyAccessReadWrite, &C::SetMaxAllowedTimestampGapMs,
                 &C::GetMaxAllowedTimestampGapMs)
            .Bool(kKTAVCmdReinitUnit, KVCPropertyAccessWriteOnly, &C::SetReinitUnit, nullptr)
            .Build();
    return map;
}

KTAVAudioEncoderAacMainConcept::KTAVAudioEncoderAacMainConcept(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVFilter("KTAVAudioEncoderAacMainConcept", GetPropertyList(), descriptor, 1, 1)
{
}

KTAVAudioEncoderAacMainConcept::~KTAVAudioEncoderAacMainConcept()
{
    // Owners are expected to call Deinit first. The assertion reports a unit that was not stopped,
    // and the lines below still clean it up.
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    if (IsInitialized())
        KTAVAudioEncoderAacMainConcept::Deinit();
    // Covers an encoder opened through OpenEncoder on a unit that was never initialised. After
    // Deinit there is nothing left to close and this does no harm.
    CNoxThreadMutexLocker locker(mMutex);
    CloseEncoder();
}

KTAVResult KTAVAudioEncoderAacMainConcept::Init()
{
    const KTAVResult result = KTAVFilter::Init();
    // Paused does not yet accept audio: InputMediaBufferReceived wants Running, which has to be
    // set separately.
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        KTAVAudioEncoderAacMainConcept::Deinit();
    return result;
}

void KTAVAudioEncoderAacMainConcept::Deinit()
{
    // The frames the library still holds go out before the unit stops:
    // closed after the state is Uninitialized, the output pin would refuse
    // them and the recording would lose its last frames.
    {
        CNoxThreadMutexLocker locker(mMutex);
        CloseEncoder();
    }
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVFilter::Deinit();
}

KTAVResult KTAVAudioEncoderAacMainConcept::PushAudioBuffer(KTAVMediaBufferPtr buffer)
{
    // Pin 1 is used when there are several input pins, otherwise pin 0, which is the case with the
    // single input pin the constructor asks for.
    return WriteBufferToInputPin(GetNumInputPins() > 1 ? 1 : 0, std::move(buffer));
}

void KTAVAudioEncoderAacMainConcept::SetReinitUnit(bool)
{
    // The value is ignored, so writing false reinitialises the unit too.
    ReinitAsync();
}

std::string KTAVAudioEncoderAacMainConcept::GetAudioEncoderConfig() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mConfiguration.ToJSON();
}

void KTAVAudioEncoderAacMainConcept::SetAudioEncoderConfig(const std::string& text)
{
    CNoxThreadMutexLocker locker(mMutex);
    // Changing the configuration before the drain is harmless to the old run: HandleAuxInfo takes
    // the rate for its durations from mInputFormat, which keeps the old format until the next
    // OpenEncoder.
    mConfiguration.FromJSON(text);
    // A refusal under the new configuration is worth a log line of its own.
    mRateRefusalLogged = false;
    CloseEncoder();
}

int32_t KTAVAudioEncoderAacMainConcept::AacBitrateCodeFromBitrate(uint32_t bitRate)
{
    // The table ascends, so the first entry that reaches the request is the nearest one not below
    // it. 128000 gives code 19 (128 kbit/s), 130000 gives code 20 (160 kbit/s), and 0 gives code
    // 1.
    for (int32_t code = 1; code <= 31; ++code)
        if (kBitrateKbps[code - 1] * 1000u >= bitRate)
            return code;
    return 20;
}

KTAVResult KTAVAudioEncoderAacMainConcept::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int,
                                                                    KTAVMediaBufferPtr buffer)
{
    // Both refusals come before the lock, so a stopped unit answers without waiting for a feed or
    // a drain in progress.
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    CNoxThreadMutexLocker locker(mMutex);
    // The cast also gives null for a null buffer, so this one test covers both a missing and a
    // non-audio buffer.
    auto audio = std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer);
    if (!audio) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Input at another rate would play at the wrong speed: refused.
    const auto format = std::dynamic_pointer_cast<KTAVAudioFormat>(audio->GetMediaFormat());
    // A buffer that carries no audio format passes this check; if the encoder is not open,
    // OpenEncoder then has to find a format itself.
    if (format && static_cast<int64_t>(format->GetSampleRate()) != mConfiguration.mSampleRate) {
        // Each such buffer is refused, but the log gets one line per configuration instead of one
        // per buffer.
        if (!mRateRefusalLogged) {
            KTAVResult(KTAVResult::ErrInvalidFormat)
                .Log("KTAVAudioEncoderAacMainConcept: input at %u Hz, encoder configured for %lld Hz",
                     format->GetSampleRate(), static_cast<long long>(mConfiguration.mSampleRate));
            mRateRefusalLogged = true;
        }
        return KTAVResult::ErrInvalidFormat;
    }

    const int64_t timestamp = audio->GetTimestamp().GetMicroseconds();
    // A negative expected time means there is no run to continue, so no gap is measured.
    if (mNextTimestamp.GetMicroseconds() >= 0) {
        // Jumps forwards and backwards count alike, and the gap is cut to whole milliseconds. With
        // the default limit of 20, a gap of 20999 us counts as 20 and passes, while 21000 us
        // counts as 21 and ends the run.
        const int64_t gapMs = std::llabs(mNextTimestamp.GetMicroseconds() - timestamp) / 1000;
        if (gapMs > mMaxAllowedTimestampGapMs.load())
            CloseEncoder();
    }
    mNextTimestamp = KTAVTimestamp(timestamp + audio->GetDuration().GetMicroseconds());
    // The result is not looked at here because the test below covers every way of failing. As
    // mEncoderOpen stays false after a failure, the next buffer tries again.
    if (!mEncoderOpen)
        OpenEncoder(audio);
    // An instance whose initialisation failed is not handed samples.
    if (mEncoder == nullptr || !mInputFormat || !mEncoderOpen) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }

    std::shared_ptr<KTAVAudioBuffer> samples;
    KTAVResult result = audio->ConvertToInt16(&samples);
    if (!result.Succeeded())
        return result;
    if (!samples)
        return KTAVResult::ErrNullPointer;
    std::shared_ptr<KTAVBufferRAM> storage;
    // Declared after samples and the mutex locker, so the read lock is released before either of
    // them goes.
    KTAVMediaBufferReadLock lock(samples, &storage, &result);
    if (!result.Succeeded())
        return result;
    if (!storage)
        return KTAVResult::ErrNullPointer;
    const int64_t size = storage->GetSize();
    // The callbacks run inside this call and take mMutex again on this thread. A negative size is
    // passed as 0, since the cast would turn it into a huge count.
    if (fhgAacOutAudioPutBytes(mEncoder, storage->GetData(), static_cast<uint32_t>(size > 0 ? size : 0)) != 0)
        return KTAVResult::ErrEncoder;
    return KTAVResult::Ok;
}

// Builds a new library instance from the configuration and the buffer's format and start time. A
// failure at any step leaves mEncoderOpen false; an instance already created then stays in
// mEncoder until the next CloseEncoder frees it.
KTAVResult KTAVAudioEncoderAacMainConcept::OpenEncoder(const KTAVMediaBufferPtr& buffer)
{
    CNoxThreadMutexLocker locker(mMutex);
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Drains and frees an earlier instance before mInputFormat is replaced, so its last frames
    // still get durations at their own rate.
    CloseEncoder();
    std::shared_ptr<KTAVMediaFormat> mediaFormat;
    buffer->CopyMediaFormat(&mediaFormat);
    mInputFormat = std::dynamic_pointer_cast<KTAVAudioFormat>(mediaFormat);
    if (!mInputFormat) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // InputMediaBufferReceived has already refused a differing rate, so this concerns direct
    // callers. HandleAuxInfo computes frame durations from this rate.
    if (static_cast<int64_t>(mInputFormat->GetSampleRate()) != mConfiguration.mSampleRate) {
        KTAVAssertionFailed();
        mInputFormat->SetSampleRate(static_cast<uint32_t>(mConfiguration.mSampleRate));
    }

    uint8_t settings[kMCAacEncoderSettingsSize] = {};
    // The defaults go in first; the fields written below then replace some of them.
    fhgAacOutAudioDefaults(settings, 0);
    // Microseconds become 27 MHz ticks by way of 90 kHz: 1000000 us gives 90000, times 300 gives
    // 27000000, and with the 2700 added 27002700. The division cuts to a whole 90 kHz tick before
    // the multiplication.
    const int64_t start = buffer->GetTimestamp().GetMicroseconds() * 9 / 100 * 300 + 2700;
    PutField<int32_t>(settings, 0, static_cast<int32_t>(mInputFormat->GetChannelCount()));
    PutField<int32_t>(settings, 4, 2);
    PutField<int32_t>(settings, 8, 2);
    PutField<int32_t>(settings, MCRecord::kEncBitrateCode,
                      AacBitrateCodeFromBitrate(static_cast<uint32_t>(mConfiguration.mBitRate)));
    PutField<int32_t>(settings, 16, 1);
    PutField<int32_t>(settings, 20, 0);
    PutField<int32_t>(settings, 28, 16);
    PutField<int32_t>(settings, 32, 0);
    PutField<int64_t>(settings, MCRecord::kEncStartTime, start);
    // Must agree with the start time above and with the division by 27 in HandleAuxInfo.
    PutField<int32_t>(settings, MCRecord::kEncClock, 27000000);
    PutField<int32_t>(settings, 56, 1);

    const auto rate = static_cast<int32_t>(mConfiguration.mSampleRate);
    // Checked before an instance exists, so refused settings leave mEncoder null.
    if (fhgAacOutAudioChkSettings(nullptr, settings, 7, rate, 2, 0) != 0)
        return KTAVResult::ErrEncoder;
    mEncoder = fhgAacOutAudioNew(nullptr, settings, 0, -1, rate);
    if (mEncoder == nullptr)
        return KTAVResult::ErrEncoder;
    mOutputStream = std::make_unique<uint8_t[]>(kMCAacOutputStreamSize);
    std::memset(mOutputStream.get(), 0, kMCAacOutputStreamSize);
    // The callbacks and the owner have to be in the record before the library is initialised with
    // it. The owner is a bare pointer, so the unit must close the encoder before it goes away,
    // which the destructor does.
    PutField<MCOutputRequest>(mOutputStream.get(), MCRecord::kOutRequest, &RequestCallback);
    PutField<MCOutputConfirm>(mOutputStream.get(), MCRecord::kOutConfirm, &ConfirmCallback);
    PutField<MCOutputAuxInfo>(mOutputStream.get(), MCRecord::kOutAuxInfo, &AuxInfoCallback);
    PutField<KTAVAudioEncoderAacMainConcept*>(mOutputStream.get(), MCRecord::kOutOwner, this);
    if (fhgAacOutAudioInit(mEncoder, mOutputStream.get()) != 0)
        return KTAVResult::ErrEncoder;
    // Set last, as it tells CloseEncoder that there is a run to drain.
    mEncoderOpen = true;
    return KTAVResult::Ok;
}

void KTAVAudioEncoderAacMainConcept::CloseEncoder()
{
    CNoxThreadMutexLocker locker(mMutex);
    // The order is drain, free, then drop the record: the drain still calls through mOutputStream.
    // An instance whose initialisation failed is freed without a drain.
    if (mEncoder != nullptr) {
        // Done hands out the frames the library still holds.
        if (mEncoderOpen)
            fhgAacOutAudioDone(mEncoder, 1);
        mEncoderOpen = false;
        fhgAacOutAudioFree(mEncoder);
        mEncoder = nullptr;
    }
    mOutputStream.reset();
    // A set mPendingStorage means the pending buffer is still write-locked. ConfirmOutputBytes
    // unlocks it and clears the storage, so a buffer without storage is merely waiting for its
    // time.
    if (mPendingStorage && mPendingBuffer)
        mPendingBuffer->UnlockWrite();
    mPendingStorage.reset();
    mPendingBuffer.reset();
    // The next buffer starts a run of its own and must not be measured against the end of this
    // one.
    mNextTimestamp = KTAVTimestamp::Invalid();
}

uint8_t* KTAVAudioEncoderAacMainConcept::RequestOutputBuffer(uint32_t size)
{
    // The new buffer's write lock is taken before the mutex, as the
    // confirmation, which holds it, takes the mutex after it: one order.
    std::shared_ptr<KTAVCompressedData> buffer = KTAVCompressedData::GetDataBuffer(GetFriendlyName(), size, nullptr);
    std::shared_ptr<KTAVBufferRAM> storage;
    if (buffer && (!buffer->LockWrite(&storage).Succeeded() || !storage))
        buffer.reset();
    CNoxThreadMutexLocker locker(mMutex);
    // A request that comes before the previous buffer was confirmed or sent replaces it; the old
    // buffer is unlocked if need be and dropped.
    if (mPendingStorage && mPendingBuffer)
        mPendingBuffer->UnlockWrite();
    mPendingStorage.reset();
    mPendingBuffer = std::move(buffer);
    // Reached when no buffer could be had or its write lock failed; nothing stays pending, so a
    // confirmation that follows answers 0.
    if (!mPendingBuffer)
        return nullptr;
    mPendingStorage = storage;
    return mPendingStorage->GetData();
}

uint32_t KTAVAudioEncoderAacMainConcept::ConfirmOutputBytes(uint32_t count)
{
    CNoxThreadMutexLocker locker(mMutex);
    if (!mPendingBuffer || !mPendingStorage)
        return 0;
    // The buffer was requested at the library's size and is now set to the bytes really written.
    // It stays in mPendingBuffer, since its time comes later through HandleAuxInfo.
    mPendingStorage->SetSize(count);
    mPendingBuffer->UnlockWrite();
    mPendingStorage.reset();
    return count;
}

// Completes the pending frame and sends it. It has to follow ConfirmOutputBytes, which sets the
// size and releases the write lock; neither is done here. Other ids, a wrong size or no pending
// frame are ignored, and the answer is 0 in all cases.
uint32_t KTAVAudioEncoderAacMainConcept::HandleAuxInfo(uint32_t, uint32_t id, const void* info, uint32_t size)
{
    CNoxThreadMutexLocker locker(mMutex);
    if (id != kMCAacAuxFrameTime || info == nullptr || size != 16 || !mPendingBuffer)
        return 0;
    int64_t ticks = 0;
    // The tick count is the second 8 bytes of the 16-byte record, copied out because info need not
    // be aligned.
    std::memcpy(&ticks, static_cast<const uint8_t*>(info) + 8, sizeof ticks);
    // At 27 MHz a microsecond has 27 ticks, so 27000000 ticks become 1000000 us.
    mPendingBuffer->SetTimestamp(KTAVTimestamp(ticks / 27));
    const uint32_t rate = mInputFormat ? mInputFormat->GetSampleRate() : 0;
    // 1024 samples times 1000000 us, divided by the rate: 48000 Hz gives 21333 us, 44100 Hz gives
    // 23219 us. An unknown rate gives 0 instead of a division by zero.
    mPendingBuffer->SetDuration(KTAVDuration(rate > 0 ? static_cast<int64_t>(1.024e9 / rate) : 0));
    // The member is emptied before the frame leaves, so a call that re-enters the unit while it is
    // being sent finds nothing pending.
    std::shared_ptr<KTAVCompressedData> ready = std::move(mPendingBuffer);
    mPendingBuffer.reset();
    WriteBufferToOutputPin(0, ready);
    return 0;
}
