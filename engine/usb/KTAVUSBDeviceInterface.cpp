/*
 * Keeps the state of one USB capture device and runs the thread on which the concrete device
 * streams. StartStreaming launches that thread, which holds the streaming mutex while it repeats
 * the derived class's RunStreamingLoop; StopStreaming asks it to stop and uses the same mutex to
 * wait for the end. The signal and both formats are handed in and out as copies under one lock, so
 * other threads can read them during streaming. A new signal is stored first and then announced
 * property by property.
 */
#include "engine/usb/KTAVUSBDeviceInterface.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxThreadFunctions.h"
#include "platform/posix/PosixThreadExtras.h"

#include <cmath>

namespace {

const char* const kStreamingThreadName = "KTAVUSBDeviceInterface-Streaming";
// Given to the thread's final Stop only; the wait on the streaming mutex before it has no time
// limit.
constexpr int kStreamingStopTimeoutMs = 10000;

} // namespace

struct KTAVUSBDeviceInterface::Private {
    Private(const KTAVDeviceIdentity& deviceIdentity, uint32_t service)
        : identity(deviceIdentity),
          ioService(service)
    {
    }

    KTAVDeviceIdentity identity;
    uint32_t ioService;
    // Outside formatMutex: it is written, and handed out by reference, without a lock, so callers
    // must serialise their access.
    KTAVEngineSourceSettings sourceSettings;
    CNoxThread streamingThread{false};
    // Held by the streaming thread for its whole life, so StopStreaming can
    // wait for the loop to end.
    CNoxThreadMutex streamingMutex{true};
    // Guards the signal and the two formats.
    mutable CNoxThreadMutex formatMutex{true};
    SignalInfo signal;
    KTAVVideoFormat videoFormat;
    // Reported until SetAudioFormat replaces it.
    KTAVAudioFormat audioFormat{48000, 2, KTAVAudioSampleTypeFloat, 0, false};
};

bool KTAVUSBDeviceInterface::SignalInfo::operator==(const SignalInfo& other) const
{
    // 59.94 and 60.0 are 0.06 apart and count as the same signal; 50 and 60 do not. The relation
    // is not transitive: 59.5 equals 60.2 and 60.2 equals 60.9, yet 59.5 and 60.9 differ.
    return mPresent == other.mPresent && mWidth == other.mWidth && mHeight == other.mHeight &&
           mInterlacedMode == other.mInterlacedMode && std::fabs(mFrameRate - other.mFrameRate) < 1.0;
}

KTAVUSBDeviceInterface::KTAVUSBDeviceInterface(const std::string& friendlyName, const KTAVDeviceIdentity& identity,
                                               uint32_t ioService)
    : KTAVObject(friendlyName, KTAVUSBDeviceInterface::GetPropertyList()),
      mPrivate(std::make_unique<Private>(identity, ioService))
{
}

// Defined here because Private is a complete type only in this file. The streaming thread calls a
// virtual method of the derived class, so it must have ended before the derived part is destroyed.
KTAVUSBDeviceInterface::~KTAVUSBDeviceInterface() = default;

const KVCMap* KTAVUSBDeviceInterface::GetPropertyList()
{
    // Built on the first call and shared by the devices. The signal getters use the same encodings
    // that SetSignalInfo posts, so the two must change together.
    static const KVCMap* map =
        KVCMapBuilder<KTAVUSBDeviceInterface>(KTAVObject::GetPropertyList())
            .Int(kKTAVPropDeviceSignalState, KVCPropertyAccessReadOnly, nullptr,
                 &KTAVUSBDeviceInterface::GetSignalStateValue)
            .Size(kKTAVPropDeviceSignalResolution, KVCPropertyAccessReadOnly, nullptr,
                  &KTAVUSBDeviceInterface::GetSignalResolutionValue)
            .Double(kKTAVPropDeviceSignalFrameRate, KVCPropertyAccessReadOnly, nullptr,
                    &KTAVUSBDeviceInterface::GetSignalFrameRateValue)
            .Int(kKTAVPropDeviceSignalInterlacedMode, KVCPropertyAccessReadOnly, nullptr,
                 &KTAVUSBDeviceInterface::GetSignalInterlacedModeValue)
            .String(kKTAVPropDeviceFirmwareVersionString, KVCPropertyAccessReadOnly, nullptr,
                    &KTAVUSBDeviceInterface::GetFirmwareVersionString)
            .Build();
    return map;
}

void KTAVUSBDeviceInterface::ApplySourceSettings(const KTAVEngineSourceSettings& settings)
{
    mPrivate->sourceSettings = settings;
}

KTAVResult KTAVUSBDeviceInterface::StartStreaming(VideoBufferProvider, AudioBufferProvider, MediaBufferDeliverer)
{
    // A second start while the thread runs would leave a thread that no stop
    // can reach.
    if (mPrivate->streamingThread.IsRunning())
        return KTAVResult(KTAVResult::Ok);
    // The function objects are not kept here. An override that needs them must store them before
    // it calls this, since the thread may enter RunStreamingLoop at once.
    mPrivate->streamingThread.Start(&KTAVUSBDeviceInterface::StreamingThread, this, kStreamingThreadName);
    return KTAVResult(KTAVResult::Ok);
}

int64_t KTAVUSBDeviceInterface::StreamingThread(void* user)
{
    auto* device = static_cast<KTAVUSBDeviceInterface*>(user);
    SetCurrentThreadName(kStreamingThreadName);
    PosixRequestRealTimeScheduling(kPosixStreamThreadPriority);
    // Released on return, whichever way the loop ends. A failed run and a stop request both return
    // 0, so the cause is not passed on.
    CNoxThreadMutexLocker locker(device->mPrivate->streamingMutex);
    while (!device->mPrivate->streamingThread.IsStopRequested()) {
        if (!device->RunStreamingLoop().Succeeded())
            break;
    }
    return 0;
}

void KTAVUSBDeviceInterface::StopStreaming()
{
    CNoxThread& thread = mPrivate->streamingThread;
    if (!thread.IsRunning())
        return;
    // The request must come before the wait: the thread looks at it only between two runs of
    // RunStreamingLoop, so waiting first would wait for a loop that was never told to end. The run
    // in progress has to return by itself.
    thread.RequestStop();
    {
        // The thread holds this mutex until its loop has ended.
        CNoxThreadMutexLocker wait(mPrivate->streamingMutex);
    }
    thread.Stop(kStreamingStopTimeoutMs, true, false);
}

KTAVDeviceIdentity KTAVUSBDeviceInterface::GetDeviceIdentity() const
{
    return mPrivate->identity;
}

uint32_t KTAVUSBDeviceInterface::GetIOService() const
{
    return mPrivate->ioService;
}

KTAVEngineSourceSettings& KTAVUSBDeviceInterface::GetSourceSettings()
{
    return mPrivate->sourceSettings;
}

KTAVUSBDeviceInterface::SignalInfo KTAVUSBDeviceInterface::GetSignalInfo() const
{
    CNoxThreadMutexLocker locker(mPrivate->formatMutex);
    return mPrivate->signal;
}

void KTAVUSBDeviceInterface::SetSignalInfo(const SignalInfo& signal)
{
    CNoxThreadMutexLocker locker(mPrivate->formatMutex);
    // Stored before the first notification, so an observer of the signal state already reads the
    // new size and rate. If it reads them through the getters, it locks formatMutex again on this
    // thread.
    mPrivate->signal = signal;

    KTAVPropertyKVPair state(KVCPropertyTypeInteger, kKTAVPropDeviceSignalState);
    state.value.intValue = signal.mPresent ? 1 : -1;
    NotifyPropertyChanged(state);

    KTAVPropertyKVPair resolution(KVCPropertyTypeSize, kKTAVPropDeviceSignalResolution);
    resolution.size = KTCSizeInteger{signal.mWidth, signal.mHeight};
    NotifyPropertyChanged(resolution);

    KTAVPropertyKVPair frameRate(KVCPropertyTypeDouble, kKTAVPropDeviceSignalFrameRate);
    frameRate.value.doubleValue = signal.mFrameRate;
    NotifyPropertyChanged(frameRate);

    KTAVPropertyKVPair interlaced(KVCPropertyTypeInteger, kKTAVPropDeviceSignalInterlacedMode);
    interlaced.value.intValue = signal.mInterlacedMode;
    NotifyPropertyChanged(interlaced);
}

KTAVVideoFormat KTAVUSBDeviceInterface::GetVideoFormat() const
{
    CNoxThreadMutexLocker locker(mPrivate->formatMutex);
    return mPrivate->videoFormat;
}

void KTAVUSBDeviceInterface::SetVideoFormat(const KTAVVideoFormat& format)
{
    CNoxThreadMutexLocker locker(mPrivate->formatMutex);
    mPrivate->videoFormat = format;
}

KTAVAudioFormat KTAVUSBDeviceInterface::GetAudioFormat() const
{
    CNoxThreadMutexLocker locker(mPrivate->formatMutex);
    return mPrivate->audioFormat;
}

void KTAVUSBDeviceInterface::SetAudioFormat(const KTAVAudioFormat& format)
{
    CNoxThreadMutexLocker locker(mPrivate->formatMutex);
    mPrivate->audioFormat = format;
}

bool KTAVUSBDeviceInterface::IsStreaming() const
{
    // Tells about the thread alone, not whether a signal is present or buffers are being
    // delivered.
    return mPrivate->streamingThread.IsRunning();
}

int64_t KTAVUSBDeviceInterface::GetSignalStateValue() const
{
    return GetSignalInfo().mPresent ? 1 : -1;
}

KTCSizeInteger KTAVUSBDeviceInterface::GetSignalResolutionValue() const
{
    // One copy, so that width and height belong to the same signal even if it changes in between.
    const SignalInfo signal = GetSignalInfo();
    return KTCSizeInteger{signal.mWidth, signal.mHeight};
}

double KTAVUSBDeviceInterface::GetSignalFrameRateValue() const
{
    return GetSignalInfo().mFrameRate;
}

int64_t KTAVUSBDeviceInterface::GetSignalInterlacedModeValue() const
{
    return GetSignalInfo().mInterlacedMode;
}
