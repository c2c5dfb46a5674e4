/*
 * Sends the pictures from pin 0 and the sound from pin 1 out through the NDI library, as long as
 * at least one receiver is connected. Init makes a converter and a scaler that deliver back into
 * this object as their delegate, makes a mixer, and then loads the library. Each arriving buffer
 * refreshes the connection count, carries out a pending reset and is then sorted into sound, live
 * picture or filler; a long run of fillers is replaced by the placeholder frame. Each owned unit's
 * slot has its own lock, mLibLock guards the library instance and the UYVY buffer, and
 * mPlaceholderMutex guards the placeholder.
 */
#include "engine/sinks/KTAVSinkNDI.h"

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVFilterCreationDescriptor.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kNumInputPins = 2;
constexpr int kVideoPin = 0;
constexpr int kAudioPin = 1;
constexpr int32_t kVideoScalerFilterType = 2;
constexpr int32_t kVideoBufferConverterFilterType = 3;
constexpr int32_t kVideoMixerFilterType = 4;
constexpr int64_t kScalerQuality = 1;
// From the 12th filler in a row on, the placeholder stands in.
constexpr int64_t kFillersBeforePlaceholder = 11;
// Compared with the buffer name to recognise fillers, so it must stay equal to the name the
// mixer's buffers carry; otherwise they would count as live pictures.
constexpr const char* kVideoMixerName = "KTAVVideoMixer";

// The size is set later through the width and height properties. Bitmap bytes are copied into the
// frame unconverted, so they are taken as BGRA whatever order the caller had in mind.
KTAVVideoFormat PlaceholderFormat()
{
    KTAVVideoFormat format;
    format.SetFourCC(KTAVMakeFourCC("BGRA"));
    format.mColorValue = 709;
    return format;
}

} // namespace

KTAVSinkNDI::KTAVSinkNDI(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVSink("KTAVSinkNDI", GetPropertyList(), descriptor, kNumInputPins),
      mPlaceholderFormat(PlaceholderFormat())
{
}

// Deinit is expected to have run by now. If it has not, this asserts and tears down here; the
// qualified name spells out that a virtual call in a destructor goes no further than this class.
KTAVSinkNDI::~KTAVSinkNDI()
{
    if (IsInitialized()) {
        KTAVAssertionFailed();
        KTAVSinkNDI::Deinit();
    }
}

const KVCMap* KTAVSinkNDI::GetPropertyList()
{
    // Built once, on the first call, on top of the base class's list. The read-only entries pass
    // nullptr as their setter.
    static const KVCMap* map =
        KVCMapBuilder<KTAVSinkNDI>(KTAVSink::GetPropertyList())
            .Size(kKTAVPropCorvaneMaximumResolution, KVCPropertyAccessReadWrite, &KTAVSinkNDI::SetMaxResolution,
                  &KTAVSinkNDI::GetMaxResolution)
            .Double(kKTAVPropCorvaneMaximumFrameRate, KVCPropertyAccessReadWrite, &KTAVSinkNDI::SetMaxFrameRate,
                    &KTAVSinkNDI::GetMaxFrameRate)
            .Bool(kKTAVPropUseGPUScaling, KVCPropertyAccessReadWrite, &KTAVSinkNDI::SetUseGPUSCaling,
                  &KTAVSinkNDI::GetUseGPUSCaling)
            .Bool(kKTAVPropEnableUYVYConversion, KVCPropertyAccessReadWrite, &KTAVSinkNDI::SetConversionToUYVY,
                  &KTAVSinkNDI::GetConversionToUYVY)
            .Bool(kKTAVPropUseGPUColorConversion, KVCPropertyAccessReadWrite, &KTAVSinkNDI::SetUseGPUConversion,
                  &KTAVSinkNDI::GetUseGPUConversion)
            .String(kKTAVPropNDIVersion, KVCPropertyAccessReadOnly, nullptr, &KTAVSinkNDI::GetPropNDIVersion)
            .Int(kKTAVPropCorvanePlaceholderBitmapWidth, KVCPropertyAccessReadWrite,
                 &KTAVSinkNDI::SetPlaceholderBitmapWidth, &KTAVSinkNDI::GetPlaceholderBitmapWidth)
            .Int(kKTAVPropCorvanePlaceholderBitmapHeight, KVCPropertyAccessReadWrite,
                 &KTAVSinkNDI::SetPlaceholderBitmapHeight, &KTAVSinkNDI::GetPlaceholderBitmapHeight)
            .Data(kKTAVPropCorvanePlaceholderRGBABitmap, KVCPropertyAccessReadWrite,
                  &KTAVSinkNDI::SetPlaceholderRGBABitmap, &KTAVSinkNDI::GetPlaceholderRGBABitmap)
            .Int(kKTAVPropCorvaneConnections, KVCPropertyAccessReadOnly, nullptr, &KTAVSinkNDI::GetConnections)
            .Bool(kKTAVPropCorvaneShouldReset, KVCPropertyAccessReadWrite, &KTAVSinkNDI::SetShouldResetNDI,
                  &KTAVSinkNDI::GetShouldResetNDI)
            .Build();
    return map;
}

// Properties.

void KTAVSinkNDI::SetMaxResolution(const KTCSizeInteger& size)
{
    // The scaler lock is held throughout and mLibLock is taken inside it, so code that needs both
    // must take them in this order. An unchanged size returns early and so costs no reset; a new
    // one drops the UYVY buffer made for the old size.
    CNoxThreadMutexLocker scalerLocker(mScalerLock);
    if (size == mMaxResolution.load())
        return;
    if (mVideoScaler)
        mVideoScaler->SetSizeProperty(kKTAVPropDestinationSize, size);
    mMaxResolution.store(size);
    {
        CNoxThreadMutexLocker libLocker(mLibLock);
        mUYVYBuffer.reset();
    }
    mShouldResetNDI.store(true);
}

KTCSizeInteger KTAVSinkNDI::GetMaxResolution() const
{
    return mMaxResolution.load();
}

void KTAVSinkNDI::SetMaxFrameRate(double rate)
{
    const double current = mMaxFrameRate.load();
    // NaN on either side counts as a change, so setting NaN twice requests a reset twice.
    if (rate != current || std::isnan(rate) || std::isnan(current)) {
        mMaxFrameRate.store(rate);
        mShouldResetNDI.store(true);
    }
}

double KTAVSinkNDI::GetMaxFrameRate() const
{
    return mMaxFrameRate.load();
}

// This switch and the two conversion switches below are only stored; unlike the resolution and the
// frame rate, they request no reset.
void KTAVSinkNDI::SetUseGPUSCaling(bool use)
{
    mUseGPUScaling.store(use);
}

bool KTAVSinkNDI::GetUseGPUSCaling() const
{
    return mUseGPUScaling.load();
}

void KTAVSinkNDI::SetConversionToUYVY(bool convert)
{
    mConversionToUYVY.store(convert);
}

bool KTAVSinkNDI::GetConversionToUYVY() const
{
    return mConversionToUYVY.load();
}

void KTAVSinkNDI::SetUseGPUConversion(bool use)
{
    mUseGPUConversion.store(use);
}

bool KTAVSinkNDI::GetUseGPUConversion() const
{
    return mUseGPUConversion.load();
}

std::string KTAVSinkNDI::GetPropNDIVersion() const
{
    return mNDIVersion;
}

// A placeholder frame that already exists is not rebuilt here. Width and height therefore have to
// be set before the bitmap, which builds the frame from them.
void KTAVSinkNDI::SetPlaceholderBitmapWidth(int64_t width)
{
    std::lock_guard<std::mutex> lock(mPlaceholderMutex);
    mPlaceholderFormat.mWidth = static_cast<int32_t>(width);
    mPlaceholderFormat.SetFourCC(mPlaceholderFormat.mFourCC);
}

int64_t KTAVSinkNDI::GetPlaceholderBitmapWidth() const
{
    std::lock_guard<std::mutex> lock(mPlaceholderMutex);
    return mPlaceholderFormat.mWidth;
}

void KTAVSinkNDI::SetPlaceholderBitmapHeight(int64_t height)
{
    std::lock_guard<std::mutex> lock(mPlaceholderMutex);
    mPlaceholderFormat.mHeight = static_cast<int32_t>(height);
    mPlaceholderFormat.SetFourCC(mPlaceholderFormat.mFourCC);
}

int64_t KTAVSinkNDI::GetPlaceholderBitmapHeight() const
{
    std::lock_guard<std::mutex> lock(mPlaceholderMutex);
    return mPlaceholderFormat.mHeight;
}

// Keeps the bitmap, builds a frame from it and sends that at once. If the size is not set yet or
// no frame can be made, only the bytes are kept and the earlier frame stays in use.
void KTAVSinkNDI::SetPlaceholderRGBABitmap(const std::vector<uint8_t>& bitmap)
{
    std::shared_ptr<KTAVVideoBuffer> frame;
    {
        std::lock_guard<std::mutex> lock(mPlaceholderMutex);
        mPlaceholderBitmap = bitmap;
        mPlaceholderBitmapSize = 0;
        if (mPlaceholderFormat.mWidth <= 0 || mPlaceholderFormat.mHeight <= 0)
            return;
        // Cleared first: a short bitmap must not leave pool bytes on the wire.
        frame = KTAVVideoBuffer::GetVideoBuffer_RAM(GetFriendlyName(), mPlaceholderFormat, 0, true);
        if (!frame)
            return;
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVResult locked = KTAVResult::ErrUnknown;
        {
            KTAVMediaBufferWriteLock writeLock(frame, &ram, &locked);
            if (!locked.Succeeded() || !ram)
                return;
            const size_t count = std::min(mPlaceholderBitmap.size(), static_cast<size_t>(ram->GetCapacity()));
            if (count > 0)
                std::memcpy(ram->GetData(), mPlaceholderBitmap.data(), count);
            // Once all the bytes are in the frame, the vector is freed and the getter reads them
            // back from there. With a capacity of 32 bytes, a bitmap of 20 fits and is freed; of
            // one of 40, the first 32 are copied and the vector stays, so the getter can still
            // return all 40.
            if (count == mPlaceholderBitmap.size()) {
                mPlaceholderBitmapSize = count;
                std::vector<uint8_t>().swap(mPlaceholderBitmap);
            }
        }
        frame->SetTimestamp(KTAVTimestamp::Now());
        mPlaceholderFrame = frame;
    }
    // Sent after the mutex is released, so a slow send does not block the property calls or the
    // video pin's look at the placeholder.
    SendVideoFrame(frame, true);
}

std::vector<uint8_t> KTAVSinkNDI::GetPlaceholderRGBABitmap() const
{
    // A stored size of 0 means the vector still holds the bitmap, or that the bitmap is empty; any
    // other size means the bytes live in the frame.
    std::lock_guard<std::mutex> lock(mPlaceholderMutex);
    if (mPlaceholderBitmapSize == 0)
        return mPlaceholderBitmap;
    // Sent frames are only read, so its first bytes are still the bitmap.
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult locked = KTAVResult::ErrUnknown;
    KTAVMediaBufferReadLock readLock(mPlaceholderFrame, &ram, &locked);
    if (!locked.Succeeded() || !ram)
        return {};
    const uint8_t* data = ram->GetData();
    return std::vector<uint8_t>(data, data + mPlaceholderBitmapSize);
}

int64_t KTAVSinkNDI::GetConnections() const
{
    return mConnections.load();
}

void KTAVSinkNDI::SetShouldResetNDI(bool reset)
{
    mShouldResetNDI.store(reset);
}

bool KTAVSinkNDI::GetShouldResetNDI() const
{
    return mShouldResetNDI.load();
}

// Life cycle.

std::shared_ptr<KTAVMediaBufferDelegate> KTAVSinkNDI::GetSelfAsDelegate()
{
    // The result shares ownership with the unit's own pointer but points at its delegate base, so
    // whoever holds it keeps the whole sink alive. It is null when GetSelf gives nothing, which
    // makes Init fail.
    KTAVUnitPtr self = GetSelf();
    if (!self)
        return nullptr;
    return std::shared_ptr<KTAVMediaBufferDelegate>(self, static_cast<KTAVMediaBufferDelegate*>(this));
}

KTAVResult KTAVSinkNDI::CreateOwnedFilter(int32_t filterType, KTAVUnitPtr& unit)
{
    return KTAVManager::GetInstance()->CreateFilter(KTAVFilterCreationDescriptor{filterType, false}, unit, GetSelf(),
                                                    true);
}

// Each step runs only if the ones before it succeeded. A failure after the pins are made ends in
// Deinit, which copes with a half-built sink because ReleaseOwnedUnit ignores empty slots.
KTAVResult KTAVSinkNDI::Init()
{
    KTAVResult result = CreateInputPins(KTAVPinQueueModeThreaded);
    if (!result.Succeeded())
        return result;
    const std::shared_ptr<KTAVMediaBufferDelegate> self = GetSelfAsDelegate();
    if (!self)
        result = KTAVResult::ErrNullPointer;

    // Each unit is made, wired and started before it is put in its slot,
    // with no slot lock held: its workers take those locks while delivering.
    KTAVUnitPtr converter;
    if (result.Succeeded()) {
        result = CreateOwnedFilter(kVideoBufferConverterFilterType, converter);
        if (result.Succeeded() && converter) {
            converter->SetBoolProperty(kKTAVPropOutputGPUBuffers, false);
            // Stored before the unit is connected and started, so the identity is in place before
            // the first buffer can come back from it.
            mConverterIdentity.store(converter.get());
            result = converter->ConnectOutputPin(0, self);
            if (result.Succeeded())
                result = converter->SetUnitState(KTAVUnitStateRunning);
        }
        // The slot is filled even when connecting or starting failed, so that Deinit finds the
        // unit and releases it.
        CNoxThreadMutexLocker locker(mConverterLock);
        mVideoBufferConverter = converter;
    }
    KTAVUnitPtr scaler;
    if (result.Succeeded()) {
        result = CreateOwnedFilter(kVideoScalerFilterType, scaler);
        if (result.Succeeded() && scaler) {
            scaler->SetIntProperty(kKTAVPropHighQuality, kScalerQuality);
            scaler->SetStringProperty(kKTAVPropDestinationFourCC, "UYVY");
            scaler->SetSizeProperty(kKTAVPropDestinationSize, GetMaxResolution());
            mScalerIdentity.store(scaler.get());
            result = scaler->ConnectOutputPin(0, self);
            if (result.Succeeded())
                result = scaler->SetUnitState(KTAVUnitStateRunning);
        }
        CNoxThreadMutexLocker locker(mScalerLock);
        mVideoScaler = scaler;
    }
    // Unlike the other two, the mixer is neither connected nor started here.
    if (result.Succeeded()) {
        KTAVUnitPtr mixer;
        result = CreateOwnedFilter(kVideoMixerFilterType, mixer);
        CNoxThreadMutexLocker locker(mMixerLock);
        mVideoMixer = mixer;
    }
    if (result.Succeeded()) {
        result = Load();
        if (!result.Succeeded()) {
            result.LogIfFailed("NDI: InitNDI() FAILED");
            KTAVAssertionFailed();
        }
    }

    // The engine setting can only switch GPU conversion on; when it is off, a value set through
    // the property stays.
    if (KTAVManager::GetInstance()->GetEngineSettings().corvane.useGPUConversion)
        mUseGPUConversion.store(true);

    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVSinkNDI::ReleaseOwnedUnit(CNoxThreadMutex& lock, KTAVUnitPtr& slot)
{
    // Out of its slot under the lock, torn down outside it: the unit's
    // Deinit waits for its pin worker, which may be about to take the lock.
    KTAVUnitPtr unit;
    {
        CNoxThreadMutexLocker locker(lock);
        unit.swap(slot);
    }
    if (!unit)
        return;
    // A unit this sink does not own skips the manager and the child list and only gets its Deinit.
    // The local pointer keeps the unit alive until that call is done.
    if (IsOwnerOf(*unit)) {
        KTAVManager::GetInstance()->ReleaseUnit(unit);
        RemoveChildUnit(unit);
    }
    unit->Deinit();
}

void KTAVSinkNDI::Deinit()
{
    // The state goes first, so that both buffer entry points turn buffers away while the library
    // and the units are taken down.
    StoreUnitState(KTAVUnitStateUninitialized);
    Unload();
    mScalerIdentity.store(nullptr);
    mConverterIdentity.store(nullptr);
    ReleaseOwnedUnit(mScalerLock, mVideoScaler);
    ReleaseOwnedUnit(mConverterLock, mVideoBufferConverter);
    ReleaseOwnedUnit(mMixerLock, mVideoMixer);
    {
        CNoxThreadMutexLocker locker(mLibLock);
        mUYVYBuffer.reset();
    }
    KTAVSink::Deinit();
}

// Buffers at the pins.

void KTAVSinkNDI::ArmStartGate()
{
    // With both timestamps at -1, sound that arrives before the next picture is dropped, so the
    // stream starts again with a picture.
    mLastAudioTimestamp.store(-1);
    mLastVideoTimestamp.store(-1);
}


KTAVResult KTAVSinkNDI::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> /*pin*/, int pinIndex,
                                                 KTAVMediaBufferPtr buffer)
{
    if (!buffer)
        return KTAVResult::ErrNullPointer;
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;

    {
        // Without a sender the count keeps its last value.
        CNoxThreadMutexLocker locker(mLibLock);
        // The timeout of 0 makes this a poll that does not wait. The lock keeps the instance and
        // its methods in place during the call.
        if (mLibInstance != nullptr && mLibMethods != nullptr)
            mConnections.store(mLibMethods->NDIlib_send_get_no_connections(mLibInstance, 0));
    }
    // With no receiver the buffer is dropped with Ok before anything else happens: the filler
    // count stands still and a requested reset stays pending until someone connects.
    if (mConnections.load() == 0)
        return KTAVResult::Ok;

    if (mShouldResetNDI.load()) {
        Reset();
        ArmStartGate();
        mShouldResetNDI.store(false);
    }

    if (pinIndex == kAudioPin)
        return ProcessMediaBuffer(1, buffer);
    if (pinIndex != kVideoPin) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidState;
    }

    const bool filler = buffer->GetName() == kVideoMixerName || buffer->IsRepeated();
    if (filler) {
        std::shared_ptr<KTAVVideoBuffer> placeholder;
        // The count is read before it goes up: fillers 1 to 11 see 0 to 10 and take the normal
        // path, the 12th sees 11 and is replaced. With no placeholder set, later fillers go on as
        // normal pictures.
        if (mFillerFrameCount >= kFillersBeforePlaceholder) {
            std::lock_guard<std::mutex> lock(mPlaceholderMutex);
            placeholder = mPlaceholderFrame;
        }
        KTAVResult result = KTAVResult::Ok;
        if (placeholder) {
            // The same frame object goes out again and again, so it needs a fresh timestamp each
            // time.
            placeholder->SetTimestamp(KTAVTimestamp::Now());
            result = SendVideoFrame(placeholder, true);
        } else {
            result = ProcessMediaBuffer(0, buffer);
        }
        // Every filler of the placeholder phase arms the gate again. A single
        // repeat does not: the live pictures go on around it, and arming there
        // would drop the sound that arrives before the next picture, and that
        // picture too when no sound came in between.
        if (mFillerFrameCount >= kFillersBeforePlaceholder)
            ArmStartGate();
        ++mFillerFrameCount;
        return result;
    }

    // The count already includes the last filler, so a run of 11 is enough here, one fewer than it
    // takes to bring in the placeholder. The reset happens only if a real frame has been sent.
    if (mFillerFrameCount >= kFillersBeforePlaceholder && mRealFrameSent.load())
        Reset();
    mFillerFrameCount = 0;
    return ProcessMediaBuffer(0, buffer);
}

// Kind 0 is a picture and kind 1 is sound; anything else asserts. The state is checked again
// because another thread may have paused or torn down the sink since the buffer came in.
// Placeholder frames bypass this method and go straight to SendVideoFrame.
KTAVResult KTAVSinkNDI::ProcessMediaBuffer(int kind, const KTAVMediaBufferPtr& buffer)
{
    if (!buffer) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    if (kind == 1)
        return SendAudioFrame(buffer);
    if (kind != 0) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidState;
    }
    return ProcessVideo(buffer);
}
