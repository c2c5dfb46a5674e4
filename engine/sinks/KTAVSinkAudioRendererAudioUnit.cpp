/*
 * Plays pushed audio on a Core Audio device. Arriving buffers are copied into bip buffers; the
 * device's I/O thread asks the output unit for sound, which renders the converter unit, which
 * empties the bip buffers. The units are made when the first buffer arrives in the running state,
 * since its format is needed, and are disposed of on pause, on Deinit or when the format changes.
 * mLock guards units, formats and bip buffers between these threads, and must be free while the
 * output unit is being stopped.
 */
#include "engine/sinks/KTAVSinkAudioRendererAudioUnit.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVBipBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/devices/CoreAudioUtilities.h"
#include "platform/audiotoolbox/AudioComponent.h"
#include "platform/audiotoolbox/AudioUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// Serves both as the converter's largest slice and as the length of one backlog period.
constexpr int32_t kDefaultBufferSizeFrames = 1000;
// Whole buffer sizes waiting in channel 0 beyond which buffers are dropped.
constexpr uint64_t kMaximumQueuedPeriods = 4;
// Seconds of sound each bip buffer holds.
constexpr uint32_t kBipBufferSeconds = 5;

// The leading decimal number of a text, 0 when there is none or it does not
// fit a device ID.
AudioDeviceID LeadingDeviceID(const std::string& text)
{
    // The limit is tested after each digit, so the 64-bit value cannot wrap however long the text
    // is. 73abc gives 73, abc gives 0 and 4294967296 gives 0; callers take 0 as no device chosen.
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > std::numeric_limits<AudioDeviceID>::max())
            return 0;
    }
    return static_cast<AudioDeviceID>(value);
}

// The fields the AudioUnits are made from.
bool SameUnitFormat(const KTAVAudioFormat& a, const KTAVAudioFormat& b)
{
    return a.GetSampleRate() == b.GetSampleRate() && a.GetChannelCount() == b.GetChannelCount() &&
           a.GetSampleType() == b.GetSampleType() && a.IsPlanar() == b.IsPlanar();
}

} // namespace

// Holds the two units and the sound waiting for them, shared by the pushing thread, the callers of
// the setters and the device's I/O thread. Both units keep a raw pointer to this object for their
// callbacks, so it must outlive them.
class KTAVSinkAudioRendererAudioUnit::Impl {
public:
    // Call under mLock with mAudioFormat already set. The caller sets mInitialized after success;
    // a failure releases whatever had been made.
    KTAVResult InitAudioUnits();
    // Call without mLock. Does nothing when mInitialized is false, and otherwise discards sound
    // not yet played.
    void DisposeAudioUnits();
    uint64_t GetQueuedPeriods() const;
    OSStatus ApplyBufferSize();
    OSStatus ApplyVolume();
    OSStatus ApplyDevice(AudioDeviceID device);
    // Stores one buffer's samples in the bip buffers; under mLock.
    void StoreSamples(const KTAVBufferRAM& storage);
    std::string GetDevicePathCopy() const;

    static OSStatus OutputRenderProc(void* reference, AudioUnitRenderActionFlags* flags,
                                     const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                     AudioBufferList* data);
    static OSStatus ConverterInputProc(void* reference, AudioUnitRenderActionFlags* flags,
                                       const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                                       AudioBufferList* data);

    // Stored by the setters before they take mLock, read under it.
    std::atomic<double> mVolume{1.0};
    std::atomic<bool> mMute{false};
    // Separate from mLock so that the path can be read without waiting for the audio side.
    // InitAudioUnits takes it while mLock is held, so mLock must never be taken while holding it.
    mutable std::mutex mDevicePathMutex;
    std::string mDevicePath;
    CNoxThreadMutex mLock{true};
    AudioUnit mOutputUnit = nullptr;
    AudioUnit mConverterUnit = nullptr;
    // The layout of the samples in the bip buffers; mOutputFormat is the device's, and the
    // converter translates between them.
    AudioStreamBasicDescription mInputFormat{};
    AudioStreamBasicDescription mOutputFormat{};
    KTAVAudioFormat mAudioFormat{48000, 2, KTAVAudioSampleTypeFloat, 0, true};
    std::atomic<int32_t> mBufferSizeFrames{kDefaultBufferSizeFrames};
    std::array<KTAVBipBuffer, kBipBufferCount> mBipBuffers;
    size_t mBipBufferCount = 0;
    // True from a successful InitAudioUnits until the units are released; under mLock it means
    // that both handles are valid.
    bool mInitialized = false;
    std::atomic<bool> mStopping{false};
    // One disposal at a time; never taken while mLock is held.
    std::mutex mDisposeMutex;

private:
    // Uninitialises and disposes of whatever units exist and frees the bip
    // buffers; under mLock.
    void ReleaseUnitsLocked();
};

std::string KTAVSinkAudioRendererAudioUnit::Impl::GetDevicePathCopy() const
{
    std::lock_guard<std::mutex> lock(mDevicePathMutex);
    return mDevicePath;
}

uint64_t KTAVSinkAudioRendererAudioUnit::Impl::GetQueuedPeriods() const
{
    const auto frames = static_cast<uint64_t>(mBufferSizeFrames.load(std::memory_order_relaxed));
    // SetBufferSizeFrames keeps the divisor above 0. With 1000 frames, 15999 waiting bytes give 3
    // and 16000 give 4, at which point InputMediaBufferReceived drops new buffers and still
    // returns Ok.
    return mBipBuffers[0].GetCommittedSize() / frames / 4;
}

OSStatus KTAVSinkAudioRendererAudioUnit::Impl::ApplyBufferSize()
{
    // AudioUnitRender refuses a request for more frames than this, and OutputRenderProc passes the
    // device's frame count straight on.
    const auto frames = static_cast<UInt32>(mBufferSizeFrames.load(std::memory_order_relaxed));
    return AudioUnitSetProperty(mConverterUnit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                &frames, sizeof(frames));
}

OSStatus KTAVSinkAudioRendererAudioUnit::Impl::ApplyVolume()
{
    // Muting sends volume 0 but leaves mVolume alone, so unmuting brings back the last volume.
    const float volume = mMute.load() ? 0.0f : static_cast<float>(mVolume.load());
    return AudioUnitSetParameter(mOutputUnit, kHALOutputParam_Volume, kAudioUnitScope_Global, 0, volume, 0);
}

OSStatus KTAVSinkAudioRendererAudioUnit::Impl::ApplyDevice(AudioDeviceID device)
{
    return AudioUnitSetProperty(mOutputUnit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0,
                                &device, sizeof(device));
}

void KTAVSinkAudioRendererAudioUnit::Impl::ReleaseUnitsLocked()
{
    // Works on a half-built set as well: a handle that was never made is null and skipped.
    // Clearing the handles and the count leaves a second call nothing to do.
    if (mConverterUnit)
        AudioUnitUninitialize(mConverterUnit);
    if (mOutputUnit)
        AudioUnitUninitialize(mOutputUnit);
    if (mConverterUnit)
        AudioComponentInstanceDispose(mConverterUnit);
    if (mOutputUnit)
        AudioComponentInstanceDispose(mOutputUnit);
    mConverterUnit = nullptr;
    mOutputUnit = nullptr;
    for (size_t i = 0; i < mBipBufferCount; ++i)
        mBipBuffers[i].Free();
    mBipBufferCount = 0;
}

KTAVResult KTAVSinkAudioRendererAudioUnit::Impl::InitAudioUnits()
{
    if (mInitialized) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidState;
    }
    // More channels than bip buffers cannot be played.
    if (mAudioFormat.GetChannelCount() > kBipBufferCount)
        return KTAVResult::ErrInvalidFormat;
    // An earlier disposal leaves this set, and the render callback would go on returning without
    // sound.
    mStopping.store(false);
    const AudioDeviceID device = LeadingDeviceID(GetDevicePathCopy());

    bool ok = true;
    // Latches the first failure: a later success does not set ok again, and the && chains below
    // stop at the first failing call.
    const auto check = [&ok](OSStatus status) {
        if (status != 0)
            ok = false;
        return ok;
    };
    const AudioComponentDescription outputDescription{kAudioUnitType_Output, kAudioUnitSubType_HALOutput,
                                                      kAudioUnitManufacturer_Apple, 2, 0};
    AudioComponent component = AudioComponentFindNext(nullptr, &outputDescription);
    ok = component && check(AudioComponentInstanceNew(component, &mOutputUnit)) && mOutputUnit;
    if (ok) {
        const AudioComponentDescription converterDescription{kAudioUnitType_FormatConverter,
                                                             kAudioUnitSubType_AUConverter,
                                                             kAudioUnitManufacturer_Apple, 0, 0};
        component = AudioComponentFindNext(nullptr, &converterDescription);
        ok = component && check(AudioComponentInstanceNew(component, &mConverterUnit)) && mConverterUnit;
    }
    if (ok) {
        const UInt32 off = 0;
        const UInt32 on = 1;
        // On this kind of unit element 1 is the input from the device and element 0 the output to
        // it, so this sets the unit up for playback alone.
        check(AudioUnitSetProperty(mOutputUnit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, &off,
                                   sizeof(off))) &&
            check(AudioUnitSetProperty(mOutputUnit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0,
                                       &on, sizeof(on)));
    }
    if (ok && device != 0)
        check(ApplyDevice(device));
    if (ok) {
        const AURenderCallbackStruct output{&Impl::OutputRenderProc, this};
        const AURenderCallbackStruct converter{&Impl::ConverterInputProc, this};
        // This links the chain: the output unit pulls from OutputRenderProc, which renders the
        // converter, which pulls from ConverterInputProc. Both get this object as their reference.
        check(AudioUnitSetProperty(mOutputUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Global, 0,
                                   &output, sizeof(output))) &&
            check(AudioUnitSetProperty(mConverterUnit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Global,
                                       0, &converter, sizeof(converter)));
    }
    if (ok) {
        // The converter delivers exactly what the device takes.
        UInt32 size = sizeof(mOutputFormat);
        // Must come after ApplyDevice, because the format read here belongs to the device in use
        // at that moment.
        check(AudioUnitGetProperty(mOutputUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                   &mOutputFormat, &size)) &&
            check(AudioUnitSetProperty(mOutputUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                       &mOutputFormat, sizeof(mOutputFormat))) &&
            check(AudioUnitSetProperty(mConverterUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0,
                                       &mOutputFormat, sizeof(mOutputFormat)));
    }
    if (ok) {
        // Volume, mute and buffer size may have been set before any units existed; they are
        // applied here.
        StreamDescriptionForAudioFormat(mInputFormat, mAudioFormat);
        check(AudioUnitSetProperty(mConverterUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                   &mInputFormat, sizeof(mInputFormat))) &&
            check(ApplyBufferSize()) && check(ApplyVolume());
    }
    if (ok) {
        // For planar sound at 48000 Hz with 4 bytes per frame this is 4 x 48000 x 5 = 960000 bytes
        // for each channel.
        const uint64_t perChannel =
            static_cast<uint64_t>(mInputFormat.mBytesPerFrame) * static_cast<uint64_t>(mInputFormat.mSampleRate) *
            kBipBufferSeconds;
        const bool planar = mAudioFormat.IsPlanar();
        const uint64_t size = planar ? perChannel : perChannel * mInputFormat.mChannelsPerFrame;
        // The count is set before allocating, so that after a failure halfway ReleaseUnitsLocked
        // frees the buffers already allocated. The channel check at the top keeps it within the
        // array.
        mBipBufferCount = planar ? mInputFormat.mChannelsPerFrame : 1;
        for (size_t i = 0; ok && i < mBipBufferCount; ++i)
            ok = mBipBuffers[i].Allocate(size);
    }
    bool started = false;
    // Starting comes last, since the I/O thread may call at once. Such a call waits at mLock,
    // which the caller holds until it has set mInitialized.
    if (ok)
        check(AudioUnitInitialize(mOutputUnit)) && check(AudioUnitInitialize(mConverterUnit)) &&
            (started = check(AudioOutputUnitStart(mOutputUnit)));
    if (ok)
        return KTAVResult::Ok;

    // A failed attempt leaves nothing behind: the next buffer starts afresh.
    if (started)
        AudioOutputUnitStop(mOutputUnit);
    ReleaseUnitsLocked();
    return KTAVResult::ErrInvalidState;
}

void KTAVSinkAudioRendererAudioUnit::Impl::DisposeAudioUnits()
{
    // A second caller waits here and then finds mInitialized false, so the units are released
    // once.
    std::lock_guard<std::mutex> dispose(mDisposeMutex);
    AudioUnit output = nullptr;
    {
        CNoxThreadMutexLocker locker(mLock);
        if (!mInitialized)
            return;
        // The copy stays valid outside mLock, because only the holder of mDisposeMutex releases
        // units that are in use.
        output = mOutputUnit;
    }
    // Keeps the I/O thread out before the lock is waited for; the stop
    // returns once no render runs.
    mStopping.store(true);
    // Must run without mLock: a render in progress may be waiting for it, and the stop waits for
    // that render, so neither would finish.
    AudioOutputUnitStop(output);
    CNoxThreadMutexLocker locker(mLock);
    ReleaseUnitsLocked();
    mInitialized = false;
}

void KTAVSinkAudioRendererAudioUnit::Impl::StoreSamples(const KTAVBufferRAM& storage)
{
    const uint8_t* data = storage.GetData();
    const auto used = static_cast<uint64_t>(std::max<int64_t>(0, storage.GetSize()));
    if (!data || used == 0)
        return;
    if (mAudioFormat.IsPlanar()) {
        const uint32_t channels = mAudioFormat.GetChannelCount();
        if (channels == 0)
            return;
        // The channels lie one after another in equal parts: 8000 bytes with 2 channels put
        // channel 1 at offset 4000.
        const uint64_t part = used / channels;
        for (uint32_t i = 0; i < channels && i < mBipBufferCount; ++i) {
            uint64_t reserved = 0;
            uint8_t* room = mBipBuffers[i].Reserve(part, &reserved);
            if (room && reserved == part) {
                std::memcpy(room, data + part * i, part);
                mBipBuffers[i].Commit(part);
            } else {
                // A channel takes its whole part or none of it; a reservation that came out
                // shorter is given up with a commit of 0.
                mBipBuffers[i].Commit(0);
            }
        }
        return;
    }
    uint64_t reserved = 0;
    // Interleaved sound is stored as far as the reserved room goes; the rest of the buffer is
    // dropped.
    if (uint8_t* room = mBipBuffers[0].Reserve(used, &reserved)) {
        std::memcpy(room, data, reserved);
        mBipBuffers[0].Commit(reserved);
    }
}

OSStatus KTAVSinkAudioRendererAudioUnit::Impl::OutputRenderProc(void* reference, AudioUnitRenderActionFlags* flags,
                                                                const AudioTimeStamp* timeStamp, UInt32 bus,
                                                                UInt32 frames, AudioBufferList* data)
{
    auto* impl = static_cast<Impl*>(reference);
    // Tested before the lock, so that a stop in progress does not have to wait for whoever holds
    // mLock.
    if (impl->mStopping.load())
        return 0;
    CNoxThreadMutexLocker locker(impl->mLock);
    if (!impl->mInitialized)
        return -1;
    // The converter calls ConverterInputProc on this thread before this returns, with mLock still
    // held.
    return AudioUnitRender(impl->mConverterUnit, flags, timeStamp, bus, frames, data);
}

OSStatus KTAVSinkAudioRendererAudioUnit::Impl::ConverterInputProc(void* reference, AudioUnitRenderActionFlags*,
                                                                  const AudioTimeStamp*, UInt32, UInt32,
                                                                  AudioBufferList* data)
{
    // Called inside the output render, so under mLock.
    auto* impl = static_cast<Impl*>(reference);
    if (!impl->mInitialized)
        return -1;
    if (!data || data->mNumberBuffers == 0)
        return 0;
    // Underrun: silence for the whole block, nothing consumed.
    if (impl->mBipBuffers[0].GetCommittedSize() < data->mBuffers[0].mDataByteSize) {
        // The test looks at channel 0 alone. With 4000 bytes waiting and 4096 wanted, the block is
        // silent and the 4000 bytes stay for the next call.
        for (UInt32 i = 0; i < data->mNumberBuffers; ++i)
            std::memset(data->mBuffers[i].mData, 0, data->mBuffers[i].mDataByteSize);
        return 0;
    }
    for (UInt32 i = 0; i < data->mNumberBuffers; ++i) {
        auto* out = static_cast<uint8_t*>(data->mBuffers[i].mData);
        uint64_t wanted = data->mBuffers[i].mDataByteSize;
        uint64_t copied = 0;
        if (i < impl->mBipBufferCount) {
            KTAVBipBuffer& bip = impl->mBipBuffers[i];
            // The first contiguous block, then the next one for the rest.
            for (int pass = 0; pass < 2 && copied < wanted; ++pass) {
                // A bip buffer can hold its data in two separate regions: 4096 wanted bytes may
                // come as 3000 from the first and 1096 from the second.
                uint64_t available = 0;
                const uint8_t* block = bip.GetContiguousBlock(&available);
                if (!block || available == 0)
                    break;
                const uint64_t take = std::min(available, wanted - copied);
                std::memcpy(out + copied, block, take);
                // Only after the copy, because decommitting gives the space back for StoreSamples
                // to write into.
                bip.Decommit(take);
                copied += take;
            }
        }
        // A channel that had less than channel 0 is made up with silence.
        if (copied < wanted)
            std::memset(out + copied, 0, wanted - copied);
    }
    return 0;
}

KTAVSinkAudioRendererAudioUnit::KTAVSinkAudioRendererAudioUnit(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVSink("KTAVSinkAudioRendererAudioUnit", GetPropertyList(), descriptor, 1), mImpl(std::make_unique<Impl>())
{
}

KTAVSinkAudioRendererAudioUnit::~KTAVSinkAudioRendererAudioUnit()
{
    // Reached when the owner left out Deinit. The units must go before mImpl is freed, since their
    // callbacks point to it.
    if (IsInitialized()) {
        KTAVAssertionFailed();
        KTAVSinkAudioRendererAudioUnit::Deinit();
    }
}

const KVCMap* KTAVSinkAudioRendererAudioUnit::GetPropertyList()
{
    using R = KTAVSinkAudioRendererAudioUnit;
    static const KVCMap* map =
        KVCMapBuilder<R>(KTAVSink::GetPropertyList())
            .Bool(kKTAVPropAudioMute, KVCPropertyAccessReadWrite, &R::SetMute, &R::GetMute)
            .Double(kKTAVPropAudioVolume, KVCPropertyAccessReadWrite, &R::SetVolume, &R::GetVolume)
            .String(kKTAVPropDevicePath, KVCPropertyAccessReadWrite, &R::SetDevicePath, &R::GetDevicePath)
            .Int(kKTAVPropAudioBufferSizeFrames, KVCPropertyAccessReadWrite, &R::SetBufferSizeFrames,
                 &R::GetBufferSizeFrames)
            .Build();
    return map;
}

KTAVResult KTAVSinkAudioRendererAudioUnit::Init()
{
    const KTAVResult result = CreateInputPins(KTAVPinQueueModePassthrough);
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

void KTAVSinkAudioRendererAudioUnit::Deinit()
{
    if (!IsInitialized())
        return;
    // Units go first, so no callback runs while the base class is being taken down.
    mImpl->DisposeAudioUnits();
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVSink::Deinit();
}

KTAVResult KTAVSinkAudioRendererAudioUnit::SetUnitState(KTAVUnitState state)
{
    // The base class takes the new state first. In the other order, a buffer arriving between the
    // two steps could find the sink still running and make new units after the disposal.
    KTAVResult result = KTAVSink::SetUnitState(state);
    if (!result.Succeeded() || state == KTAVUnitStateRunning)
        return result;
    if (state == KTAVUnitStatePaused) {
        mImpl->DisposeAudioUnits();
        return result;
    }
    KTAVAssertionFailed();
    return KTAVResult::ErrInvalidState;
}

KTAVResult KTAVSinkAudioRendererAudioUnit::PushVideoBuffer(KTAVMediaBufferPtr)
{
    return KTAVResult::ErrNoData;
}

KTAVResult KTAVSinkAudioRendererAudioUnit::PushAudioBuffer(KTAVMediaBufferPtr buffer)
{
    return KTAVSink::PushAudioBuffer(std::move(buffer));
}

KTAVResult KTAVSinkAudioRendererAudioUnit::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int,
                                                                    KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    Impl& impl = *mImpl;
    impl.mLock.Lock();
    // Unlocks on every way out; the lock is let go once in between.
    struct Unlocker {
        CNoxThreadMutex& lock;
        ~Unlocker() { lock.Unlock(); }
    } unlocker{impl.mLock};

    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidOperation;
    auto audio = std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer);
    std::shared_ptr<KTAVAudioFormat> format = audio ? audio->GetAudioFormat() : nullptr;
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (impl.mInitialized && !SameUnitFormat(impl.mAudioFormat, *format)) {
        // Units made for another format are made again for this one. Their
        // disposal waits for the I/O thread, which may wait for this lock.
        impl.mLock.Unlock();
        impl.DisposeAudioUnits();
        impl.mLock.Lock();
        // The state may have changed while the lock was free; going on would make units for a
        // paused sink.
        if (GetUnitState() != KTAVUnitStateRunning)
            return KTAVResult::ErrInvalidOperation;
    }
    // Backlog: the device has not taken what waits; the delay stays bounded.
    if (impl.GetQueuedPeriods() >= kMaximumQueuedPeriods)
        return KTAVResult::Ok;

    KTAVResult result = KTAVResult::Ok;
    if (!impl.mInitialized) {
        impl.mAudioFormat = *format;
        result = impl.InitAudioUnits();
        if (!result.Succeeded())
            return result;
        impl.mInitialized = true;
    }
    if (format->IsPlanar() && format->GetChannelCount() > impl.mBipBufferCount)
        return KTAVResult::ErrInvalidFormat;

    std::shared_ptr<KTAVBufferRAM> storage;
    // The read lock lasts until the return, so it covers the copying in StoreSamples.
    KTAVMediaBufferReadLock readLock(buffer, &storage, &result);
    if (!result.Succeeded())
        return result;
    if (!readLock.IsLocked() || !storage)
        return KTAVResult::ErrNullPointer;
    impl.StoreSamples(*storage);
    return result;
}

void KTAVSinkAudioRendererAudioUnit::SetMute(bool mute)
{
    // Stored before the lock is taken, so GetMute sees it at once and units made later pick it up
    // in InitAudioUnits.
    mImpl->mMute.store(mute);
    CNoxThreadMutexLocker locker(mImpl->mLock);
    if (mImpl->mInitialized)
        mImpl->ApplyVolume();
}

bool KTAVSinkAudioRendererAudioUnit::GetMute() const
{
    return mImpl->mMute.load();
}

void KTAVSinkAudioRendererAudioUnit::SetVolume(double volume)
{
    // Not-a-number fails every comparison and ends at 0.0.
    const double clamped = volume > 1.0 ? 1.0 : (volume > 0.0 ? volume : 0.0);
    mImpl->mVolume.store(clamped);
    CNoxThreadMutexLocker locker(mImpl->mLock);
    if (mImpl->mInitialized)
        mImpl->ApplyVolume();
}

double KTAVSinkAudioRendererAudioUnit::GetVolume() const
{
    return mImpl->mVolume.load();
}

void KTAVSinkAudioRendererAudioUnit::SetDevicePath(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(mImpl->mDevicePathMutex);
        mImpl->mDevicePath = path;
    }
    CNoxThreadMutexLocker locker(mImpl->mLock);
    const AudioDeviceID device = LeadingDeviceID(path);
    // A path without a leading ID is stored, but units that are playing stay on their device.
    if (mImpl->mInitialized && device != 0)
        mImpl->ApplyDevice(device);
}

std::string KTAVSinkAudioRendererAudioUnit::GetDevicePath() const
{
    return mImpl->GetDevicePathCopy();
}

void KTAVSinkAudioRendererAudioUnit::SetBufferSizeFrames(int64_t frames)
{
    // The backlog rule divides by the size: only positive 32-bit sizes.
    if (frames <= 0 || frames > std::numeric_limits<int32_t>::max())
        return;
    CNoxThreadMutexLocker locker(mImpl->mLock);
    if (frames == mImpl->mBufferSizeFrames.load())
        return;
    // Shifts the backlog limit at once, units or not; the converter gets the size now or in
    // InitAudioUnits.
    mImpl->mBufferSizeFrames.store(static_cast<int32_t>(frames));
    if (mImpl->mInitialized)
        mImpl->ApplyBufferSize();
}

int64_t KTAVSinkAudioRendererAudioUnit::GetBufferSizeFrames() const
{
    return mImpl->mBufferSizeFrames.load();
}
