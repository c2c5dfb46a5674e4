/*
 * Presents a USB capture device as a pipeline source. The unit's Running and Paused states become
 * open, retry and close work on a shared device queue, and signal changes start and stop the
 * stream. Buffers come back through callbacks that hold a CallbackGate instead of the unit, and
 * Deliver sends video to pin 0 and audio to pin 1. The audio, picture and colour-range setters do
 * not touch the device: they rewrite the engine settings, whose change notification posts a task
 * that applies them. The device mutex in DeviceContext is to be taken before the gate's mutex, not
 * the other way round. CreateOutputPins has to run before settings changes are heard, and Deinit
 * before the last reference goes.
 */
#include "engine/usb/KTAVSourceVideoCaptureUSB.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/core/KVCPropertyType.h"
#include "engine/devices/IOKitUSBHelpers.h"
#include "engine/devices/KTAVDeviceCapabilitiesDatabase.h"
#include "engine/manager/KTAVManager.h"
#include "engine/settings/KTAVEngineSettings.h"
#include "engine/usb/KTAVUSBDevicePath.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/threads/NoxDispatchQueue.h"
#include "portable-core/threads/NoxDispatchTimer.h"

namespace {

const char* const kFriendlyName = "KTAVSourceVideoCaptureUSB";
constexpr int kLogLevelWarning = 4;

// What the buffer callbacks on the parser queue reach the unit through:
// the unit clears it before it goes, waiting for a callback in progress,
// so no callback ever holds (or ends) the unit.
//
// It also holds its own copy of the device pointer: the callbacks run with
// the reader client's lock held, which the polling thread takes under the
// unit's device mutex, so they must not take that mutex themselves.
struct CallbackGate {
    // Guards both pointers below. Deliver runs with it held, which is what makes the unit's
    // destructor wait; the buffer providers hold it only while they copy what they need.
    std::mutex mutex;
    // A plain pointer on purpose: a shared one could make a callback the last owner and run the
    // unit's destructor on the parser queue. Null once the unit is going.
    KTAVSourceVideoCaptureUSB* unit = nullptr;
    // Kept equal to DeviceContext::device by SetContextDevice, so that function is the one to use
    // for changing either of them.
    std::shared_ptr<KTAVSorrelRTUSBDevice> device;
};

// Hears the engine settings' changes for a unit it holds weakly, so the
// manager's listener list never keeps a unit alive: a unit whose pins fail
// (no pipeline, no GPU) is registered all the same but never initialised.
class SettingsForwarder : public KTAVSettingsNotificationInterface {
public:
    explicit SettingsForwarder(std::weak_ptr<KTAVSourceVideoCaptureUSB> unit) : mUnit(std::move(unit)) {}
    void NotifySettingsChanged(const KTAVEngineSettings& settings) override
    {
        // The lock keeps the unit alive for the length of the call; once the unit is gone the
        // notification is dropped.
        if (std::shared_ptr<KTAVSourceVideoCaptureUSB> unit = mUnit.lock())
            unit->NotifySettingsChanged(settings);
    }

private:
    std::weak_ptr<KTAVSourceVideoCaptureUSB> mUnit;
};

KTAVVideoFormat InitialVideoFormat()
{
    KTAVVideoFormat format;
    format.mColorValue = 0;
    format.mFullRange = true;
    return format;
}

// A local static, so the queue slot exists from first use whatever the order of static
// initialisation. Read or write it only with DeviceQueueMutex held.
std::shared_ptr<NoxDispatchQueue>& DeviceQueueSlot()
{
    static std::shared_ptr<NoxDispatchQueue> queue;
    return queue;
}

std::mutex& DeviceQueueMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

// Static because the engine settings are one object for all units: the read, change and write back
// of one setter must not interleave with another's, even on another unit.
std::mutex KTAVSourceVideoCaptureUSB::sSourceSettingsMutex;

// The unit's state around its device. The gate and the two atomics are reached without the device
// mutex; the unit's other mutable fields here are used under it.
struct KTAVSourceVideoCaptureUSB::DeviceContext {
    std::string devicePath;
    KTAVDeviceCapabilitiesVideoCapturePtr capabilities;
    // Answers the video rate and size properties while the unit has no device object.
    KTAVVideoFormat defaultVideoFormat = InitialVideoFormat();
    // An IOKit reference the unit owns, 0 for none. Whoever releases it sets it back to 0 under
    // the device mutex, so that Deinit and the destructor cannot release it twice.
    uint32_t service = 0;
    KTAVDeviceIdentity identity;
    // The current device object, or null. It may be closed and still be here, as after Deinit, so
    // a non-null pointer does not mean an open device.
    std::shared_ptr<KTAVSorrelRTUSBDevice> device;
    // Guards the fields above and the retry timer.
    mutable CNoxThreadMutex deviceMutex{true};
    // Time of the last ResetReaderTiming in microseconds, -1 before the first. The device mutex
    // above must stay recursive: SetUnitState holds it while it calls SetContextDevice and
    // GetDevice, which take it again.
    int64_t lastReaderReset = -1;
    // Non-null exactly while a failed open is being retried; IsRetrying reports just that.
    std::shared_ptr<NoxDispatchTimer> retryTimer;
    // Starts true, so the connection counts as valid until an open has failed. Atomic because the
    // getter reads it without the mutex while the device queue writes it.
    std::atomic<bool> connectionValid{true};
    // The foreign code of the last open failure that had one, 0 when there is none since the last
    // change to Running.
    std::atomic<int64_t> deviceError{0};
    // Shared with the buffer callbacks, so it outlives the unit for as long as a reader still
    // holds one of them.
    std::shared_ptr<CallbackGate> gate = std::make_shared<CallbackGate>();
    // Null until CreateOutputPins registers it and again after Deinit. The same pointer has to be
    // kept, as it is what the manager is given to remove the listener.
    std::shared_ptr<KTAVSettingsNotificationInterface> settingsHandler;
};

// A derived class may pass its own property map; with null the unit's own list is used. No shared
// owner exists yet during construction, so WeakSelf is empty here, and the settings listener that
// needs it is made later, in CreateOutputPins.
KTAVSourceVideoCaptureUSB::KTAVSourceVideoCaptureUSB(KTAVSourceCreationDescriptor descriptor,
                                                     const KVCMap* properties)
    : KTAVSource(kFriendlyName, properties != nullptr ? properties : GetPropertyList(), descriptor, 2),
      mContext(std::make_unique<DeviceContext>())
{
    mContext->gate->unit = this;
    GetDeviceQueue();
    const KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
    SetDevicePath(settings.primarySource.sourceDevicePath);
}

// Cuts the callbacks off first, then the retry timer, then the device, so that nothing can call
// into a half-destroyed unit. Deinit is expected to have run already; if not, this asserts and
// runs it.
KTAVSourceVideoCaptureUSB::~KTAVSourceVideoCaptureUSB()
{
    {
        // Waits for a buffer callback in progress; later ones find no unit.
        std::lock_guard<std::mutex> lock(mContext->gate->mutex);
        mContext->gate->unit = nullptr;
        mContext->gate->device.reset();
    }
    StopRetryTimer();
    if (IsInitialized()) {
        KTAVAssertionFailed();
        KTAVSourceVideoCaptureUSB::Deinit();
    }
    // The pointer is taken out under the mutex and retired after it is released. If Deinit has
    // run, the device is one that was already retired there, so it is stopped and closed a second
    // time.
    std::shared_ptr<KTAVSorrelRTUSBDevice> device;
    {
        CNoxThreadMutexLocker locker(mContext->deviceMutex);
        device = mContext->device;
        SetContextDevice(nullptr);
        // A unit that was never initialised still holds its service.
        if (mContext->service != 0) {
            IOObjectRelease(mContext->service);
            mContext->service = 0;
        }
    }
    if (device)
        RetireDevice(std::move(device), true);
}

// Changes the unit's device and the gate's copy as one step. The device mutex is taken first and
// the gate's inside it; a callback that took the device mutex while holding the gate would reverse
// this order and could deadlock.
void KTAVSourceVideoCaptureUSB::SetContextDevice(std::shared_ptr<KTAVSorrelRTUSBDevice> device)
{
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    {
        std::lock_guard<std::mutex> lock(mContext->gate->mutex);
        mContext->gate->device = device;
    }
    mContext->device = std::move(device);
}

// Returns the one queue that all units share, made on the first call. Open, retry, settings and
// close tasks all go through it, and their order there is what keeps a close behind an open queued
// earlier.
std::shared_ptr<NoxDispatchQueue> KTAVSourceVideoCaptureUSB::GetDeviceQueue()
{
    std::lock_guard<std::mutex> lock(DeviceQueueMutex());
    std::shared_ptr<NoxDispatchQueue>& queue = DeviceQueueSlot();
    if (!queue)
        queue = std::make_shared<NoxDispatchQueue>(kDeviceQueueName, 1);
    return queue;
}

// Empty when no shared pointer owns the unit, which includes construction and destruction. Tasks
// posted with it then find no unit and do nothing.
std::weak_ptr<KTAVSourceVideoCaptureUSB> KTAVSourceVideoCaptureUSB::WeakSelf()
{
    std::shared_ptr<KTAVObject> self = weak_from_this().lock();
    if (!self)
        return {};
    return std::static_pointer_cast<KTAVSourceVideoCaptureUSB>(self);
}

// The task holds the unit weakly, so queued work neither prolongs its life nor runs after its end.
// Work that must happen even without the unit, such as the close in RetireDevice, is dispatched
// directly instead.
void KTAVSourceVideoCaptureUSB::PostTask(std::function<void(KTAVSourceVideoCaptureUSB&)> task)
{
    GetDeviceQueue()->dispatch_async([weak = WeakSelf(), task = std::move(task)] {
        if (std::shared_ptr<KTAVSourceVideoCaptureUSB> unit = weak.lock())
            task(*unit);
    });
}

// Properties.

const KVCMap* KTAVSourceVideoCaptureUSB::GetPropertyList()
{
    using Unit = KTAVSourceVideoCaptureUSB;
    // Built once on top of the base class's list and then shared by all units. Entries with a null
    // setter are the read-only ones.
    static const KVCMap* map =
        KVCMapBuilder<Unit>(KTAVSource::GetPropertyList())
            .Double(kKTAVPropVideoFramerateFps, KVCPropertyAccessReadOnly, nullptr, &Unit::GetVideoFramerate)
            .Size(kKTAVPropVideoSize, KVCPropertyAccessReadOnly, nullptr, &Unit::GetVideoSize)
            .String(kKTAVPropDevicePath, KVCPropertyAccessReadWrite, &Unit::SetDevicePath, &Unit::GetDevicePath)
            .Int(kKTAVPropDeviceIndex, KVCPropertyAccessReadWrite, &Unit::SetDeviceIndex, &Unit::GetDeviceIndex)
            .Bool(kKTAVPropDeviceUSBConnectionValid, KVCPropertyAccessReadOnly, nullptr,
                  &Unit::GetUSBConnectionValid)
            .Int(kKTAVPropDeviceError, KVCPropertyAccessReadOnly, nullptr, &Unit::GetDeviceError)
            .Int(kKTAVPropDeviceSignalState, KVCPropertyAccessReadOnly, nullptr, &Unit::GetDeviceSignalState)
            .Size(kKTAVPropDeviceSignalResolution, KVCPropertyAccessReadOnly, nullptr,
                  &Unit::GetDeviceSignalResolution)
            .Double(kKTAVPropDeviceSignalFrameRate, KVCPropertyAccessReadOnly, nullptr,
                    &Unit::GetDeviceSignalFrameRate)
            .Int(kKTAVPropDeviceSignalInterlacedMode, KVCPropertyAccessReadOnly, nullptr,
                 &Unit::GetDeviceSignalInterlacedMode)
            .Int(kKTAVPropDeviceAudioInput, KVCPropertyAccessReadWrite, &Unit::SetAudioInput, &Unit::GetAudioInput)
            .Int(kKTAVPropDeviceAvailableAudioInputs, KVCPropertyAccessReadOnly, nullptr,
                 &Unit::GetAvailableAudioInputs)
            .Int(kKTAVPropDevicePictureBrightness, KVCPropertyAccessReadWrite, &Unit::SetPictureBrightness,
                 &Unit::GetPictureBrightness)
            .Int(kKTAVPropDevicePictureContrast, KVCPropertyAccessReadWrite, &Unit::SetPictureContrast,
                 &Unit::GetPictureContrast)
            .Int(kKTAVPropDevicePictureSaturation, KVCPropertyAccessReadWrite, &Unit::SetPictureSaturation,
                 &Unit::GetPictureSaturation)
            .Int(kKTAVPropDevicePictureHue, KVCPropertyAccessReadWrite, &Unit::SetPictureHue,
                 &Unit::GetPictureHue)
            .String(kKTAVPropDeviceFirmwareVersionString, KVCPropertyAccessReadOnly, nullptr,
                    &Unit::GetFirmwareVersionString)
            .Int(kKTAVPropDeviceAudioVolumeLineIn, KVCPropertyAccessReadWrite, &Unit::SetAudioVolumeLineIn,
                 &Unit::GetAudioVolumeLineIn)
            .Int(kKTAVPropDeviceAudioVolumeHDMI, KVCPropertyAccessReadWrite, &Unit::SetAudioVolumeHDMI,
                 &Unit::GetAudioVolumeHDMI)
            .Int(kKTAVPropDeviceVideoColorRange, KVCPropertyAccessReadWrite, &Unit::SetVideoColorRange,
                 &Unit::GetVideoColorRange)
            .Build();
    return map;
}

// Selects the device to use at the next change to Running; a device object already in place is
// left alone. The old service is released first, so every early return below leaves the service at
// 0. The path is stored even when it names no usable device, because the source settings are
// looked up by it.
void KTAVSourceVideoCaptureUSB::SetDevicePath(const std::string& path)
{
    const KTAVUSBDevicePath parsed = KTAVUSBDevicePath::Parse(path);
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    if (mContext->service != 0) {
        IOObjectRelease(mContext->service);
        mContext->service = 0;
    }
    mContext->devicePath = path;
    if (!parsed.mHasScheme)
        KTAVAssertionFailed();
    if (!parsed.mValid) {
        // A damaged path (from the user's settings file) names no device.
        mContext->capabilities.reset();
        mContext->identity = KTAVDeviceIdentity{};
        RelayLoggerPrintf(GetGlobalRelayLogger(), kFriendlyName, kLogLevelWarning,
                          "device path \"%s\" is malformed (%s): no device selected", path.c_str(),
                          parsed.mMalformedReason.c_str());
        return;
    }
    const KTAVDeviceIdentity identity{KTAVDeviceBusUSB, parsed.mVendorID, parsed.mProductID, 0};
    KTAVDeviceCapabilitiesDatabase& database = KTAVDeviceCapabilitiesDatabase::GetInstance();
    // The path stays stored for an unsupported device, but no service is looked up.
    if (!database.IsDeviceSupported(identity))
        return;
    auto capabilities = std::make_shared<KTAVDeviceCapabilitiesVideoCapture>();
    if (!database.FindVideoCaptureCapabilities(identity, capabilities).Succeeded())
        return;
    mContext->capabilities = capabilities;
    // The unit takes over this reference and releases it when the path changes, in Deinit or in
    // the destructor.
    mContext->service = IOKit::FindUSBDevice(parsed.mVendorID, parsed.mProductID, parsed.mLocationID);
    mContext->identity = identity;
}

std::string KTAVSourceVideoCaptureUSB::GetDevicePath() const
{
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    return mContext->devicePath;
}

KTAVDeviceCapabilitiesVideoCapturePtr KTAVSourceVideoCaptureUSB::GetDeviceCapabilities() const
{
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    return mContext->capabilities;
}

KTAVDeviceIdentity KTAVSourceVideoCaptureUSB::GetDeviceIdentity() const
{
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    return mContext->identity;
}

uint32_t KTAVSourceVideoCaptureUSB::GetIOService() const
{
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    return mContext->service;
}

// Returns a shared pointer, so a caller can go on using the device after the mutex is released,
// even if another thread replaces it meanwhile.
std::shared_ptr<KTAVSorrelRTUSBDevice> KTAVSourceVideoCaptureUSB::GetDevice() const
{
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    return mContext->device;
}

// Accepted and ignored: the device is chosen by its path, and the index reads as 0.
void KTAVSourceVideoCaptureUSB::SetDeviceIndex(int64_t) {}

int64_t KTAVSourceVideoCaptureUSB::GetDeviceIndex() const
{
    return 0;
}

bool KTAVSourceVideoCaptureUSB::GetUSBConnectionValid() const
{
    return mContext->connectionValid.load();
}

int64_t KTAVSourceVideoCaptureUSB::GetDeviceError() const
{
    return mContext->deviceError.load();
}

// The device's formats and signal are read without the unit's mutex: the
// device calls the unit's observer with its format mutex held.

double KTAVSourceVideoCaptureUSB::GetVideoFramerate() const
{
    if (std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice())
        return device->GetVideoFormat().mFrameRate.GetRate();
    return mContext->defaultVideoFormat.mFrameRate.GetRate();
}

KTCSizeInteger KTAVSourceVideoCaptureUSB::GetVideoSize() const
{
    if (std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice()) {
        const KTAVVideoFormat format = device->GetVideoFormat();
        return {format.mWidth, format.mHeight};
    }
    return {mContext->defaultVideoFormat.mWidth, mContext->defaultVideoFormat.mHeight};
}

bool KTAVSourceVideoCaptureUSB::GetSupportsPictureSettings() const
{
    KTAVDeviceCapabilitiesVideoCapturePtr capabilities = GetDeviceCapabilities();
    return capabilities && capabilities->mSupportsPictureSettings;
}

// 1 with a signal and -1 without; a missing device also gives -1, so the two cases cannot be told
// apart here.
int64_t KTAVSourceVideoCaptureUSB::GetDeviceSignalState() const
{
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
    if (!device)
        return -1;
    return device->GetSignalInfo().mPresent ? 1 : -1;
}

KTCSizeInteger KTAVSourceVideoCaptureUSB::GetDeviceSignalResolution() const
{
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
    if (!device)
        return {0, 0};
    const KTAVUSBDeviceInterface::SignalInfo signal = device->GetSignalInfo();
    return {signal.mWidth, signal.mHeight};
}

double KTAVSourceVideoCaptureUSB::GetDeviceSignalFrameRate() const
{
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
    return device ? device->GetSignalInfo().mFrameRate : 0.0;
}

// -1 means there is no device object; otherwise it is the mode of the device's signal information.
int64_t KTAVSourceVideoCaptureUSB::GetDeviceSignalInterlacedMode() const
{
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
    return device ? device->GetSignalInfo().mInterlacedMode : -1;
}

int64_t KTAVSourceVideoCaptureUSB::GetAvailableAudioInputs() const
{
    KTAVDeviceCapabilitiesVideoCapturePtr capabilities = GetDeviceCapabilities();
    return capabilities ? capabilities->mAvailableAudioInputs : 0;
}

std::string KTAVSourceVideoCaptureUSB::GetFirmwareVersionString() const
{
    // The device answers under its own device mutex, which never waits for
    // this one.
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    return mContext->device ? mContext->device->GetFirmwareVersionString() : std::string();
}

// Source settings: a copy of the engine settings, one field changed, the
// whole copy applied (listeners told, file saved). The device hears of it
// through the settings notification.

KTAVEngineSourceSettings KTAVSourceVideoCaptureUSB::GetOwnSourceSettings() const
{
    const KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
    return settings.GetSourceSettings(GetDevicePath());
}

// The pointer to member names the field, so one function serves every integer setting: with
// &KTAVEngineSourceSettings::mAudioInput it returns that field of the unit's settings.
int64_t KTAVSourceVideoCaptureUSB::ReadSourceSetting(int64_t KTAVEngineSourceSettings::*field) const
{
    return GetOwnSourceSettings().*field;
}

// Reads the current settings only after the lock is taken. If two threads set the line-in and HDMI
// volumes at once, the second starts from a copy that already has the first one's change; without
// the lock it could write the old value back.
void KTAVSourceVideoCaptureUSB::WriteSourceSetting(int64_t KTAVEngineSourceSettings::*field, int64_t value)
{
    // Fetched before the settings lock, because it takes the device mutex and the two are better
    // not nested.
    const std::string path = GetDevicePath();
    std::lock_guard<std::mutex> lock(sSourceSettingsMutex);
    KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
    KTAVEngineSourceSettings source = settings.GetSourceSettings(path);
    source.*field = value;
    settings.SetSourceSettings(path, source);
    KTAVManager::GetInstance()->SetEngineSettings(settings, true, true);
}

int64_t KTAVSourceVideoCaptureUSB::ReadPictureSetting(int64_t KTAVEnginePictureSettings::*field) const
{
    return GetOwnSourceSettings().mPictureSettings.*field;
}

// Works as WriteSourceSetting does, under the same lock, for a field one level deeper. The lock
// must be the same one, since both write back the whole source settings.
void KTAVSourceVideoCaptureUSB::WritePictureSetting(int64_t KTAVEnginePictureSettings::*field, int64_t value)
{
    const std::string path = GetDevicePath();
    std::lock_guard<std::mutex> lock(sSourceSettingsMutex);
    KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
    KTAVEngineSourceSettings source = settings.GetSourceSettings(path);
    source.mPictureSettings.*field = value;
    settings.SetSourceSettings(path, source);
    KTAVManager::GetInstance()->SetEngineSettings(settings, true, true);
}

void KTAVSourceVideoCaptureUSB::SetAudioInput(int64_t value)
{
    WriteSourceSetting(&KTAVEngineSourceSettings::mAudioInput, value);
}

int64_t KTAVSourceVideoCaptureUSB::GetAudioInput() const
{
    return ReadSourceSetting(&KTAVEngineSourceSettings::mAudioInput);
}

void KTAVSourceVideoCaptureUSB::SetPictureBrightness(int64_t value)
{
    WritePictureSetting(&KTAVEnginePictureSettings::mPictureBrightness, value);
}

int64_t KTAVSourceVideoCaptureUSB::GetPictureBrightness() const
{
    return ReadPictureSetting(&KTAVEnginePictureSettings::mPictureBrightness);
}

void KTAVSourceVideoCaptureUSB::SetPictureContrast(int64_t value)
{
    WritePictureSetting(&KTAVEnginePictureSettings::mPictureContrast, value);
}

int64_t KTAVSourceVideoCaptureUSB::GetPictureContrast() const
{
    return ReadPictureSetting(&KTAVEnginePictureSettings::mPictureContrast);
}

void KTAVSourceVideoCaptureUSB::SetPictureSaturation(int64_t value)
{
    WritePictureSetting(&KTAVEnginePictureSettings::mPictureSaturation, value);
}

int64_t KTAVSourceVideoCaptureUSB::GetPictureSaturation() const
{
    return ReadPictureSetting(&KTAVEnginePictureSettings::mPictureSaturation);
}

void KTAVSourceVideoCaptureUSB::SetPictureHue(int64_t value)
{
    WritePictureSetting(&KTAVEnginePictureSettings::mPictureHue, value);
}

int64_t KTAVSourceVideoCaptureUSB::GetPictureHue() const
{
    return ReadPictureSetting(&KTAVEnginePictureSettings::mPictureHue);
}

void KTAVSourceVideoCaptureUSB::SetAudioVolumeLineIn(int64_t value)
{
    WriteSourceSetting(&KTAVEngineSourceSettings::mAudioInputVolumeLineIn, value);
}

int64_t KTAVSourceVideoCaptureUSB::GetAudioVolumeLineIn() const
{
    return ReadSourceSetting(&KTAVEngineSourceSettings::mAudioInputVolumeLineIn);
}

void KTAVSourceVideoCaptureUSB::SetAudioVolumeHDMI(int64_t value)
{
    WriteSourceSetting(&KTAVEngineSourceSettings::mAudioInputVolumeHDMI, value);
}

int64_t KTAVSourceVideoCaptureUSB::GetAudioVolumeHDMI() const
{
    return ReadSourceSetting(&KTAVEngineSourceSettings::mAudioInputVolumeHDMI);
}

void KTAVSourceVideoCaptureUSB::SetVideoColorRange(int64_t value)
{
    WriteSourceSetting(&KTAVEngineSourceSettings::mVideoColorRange, value);
}

int64_t KTAVSourceVideoCaptureUSB::GetVideoColorRange() const
{
    return ReadSourceSetting(&KTAVEngineSourceSettings::mVideoColorRange);
}

// Pins, buffers and the source clock.

KTAVResult KTAVSourceVideoCaptureUSB::CreateOutputPins(KTAVPinQueueMode mode)
{
    KTAVResult result = KTAVSource::CreateOutputPins(mode);
    if (!result.Succeeded()) {
        Deinit();
        return result;
    }
    LetAudioRingAbsorbClockDrift();
    std::shared_ptr<KTAVGPUInterface> gpu;
    // The unit must be owned by a shared pointer by now, as shared_from_this throws otherwise.
    const KTAVUnitPtr self = std::static_pointer_cast<KTAVUnit>(shared_from_this());
    result = KTAVManager::GetInstance()->GetGPUForUnit(self, &gpu);
    if (result.Succeeded())
        result = CreateAudioLevelmeter();
    {
        CNoxThreadMutexLocker locker(mContext->deviceMutex);
        // Keeps a second call from registering another listener, which would apply each change
        // twice and leave one that Deinit does not know of.
        if (!mContext->settingsHandler) {
            mContext->settingsHandler = std::make_shared<SettingsForwarder>(WeakSelf());
            KTAVManager::GetInstance()->AddSettingsNotificationHandler(mContext->settingsHandler);
        }
    }
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    return result;
}

// Hands the parser an empty frame buffer in the device's current format, or null when the unit,
// the device or the picture is gone. The closure holds the gate and not the unit, so it may be
// called after the unit has ended.
KTAVUSBDeviceInterface::VideoBufferProvider KTAVSourceVideoCaptureUSB::MakeVideoBufferProvider()
{
    return [gate = mContext->gate]() -> KTAVVideoBufferPtr {
        std::shared_ptr<KTAVSorrelRTUSBDevice> device;
        std::string name;
        {
            // Held only for the copying: the device's own format call below takes the device's
            // locks and should not run inside the gate.
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (gate->unit == nullptr)
                return nullptr;
            device = gate->device;
            name = gate->unit->GetFriendlyName();
        }
        if (!device)
            return nullptr;
        const KTAVVideoFormat format = device->GetVideoFormat();
        // Widened before the multiplication, so a large picture cannot overflow a narrower type. A
        // stride of 7680 and a height of 2160 give 16,588,800 bytes; a height of 0 gives 0 and
        // ends in null below.
        const int64_t size = static_cast<int64_t>(format.mStride) * format.mHeight;
        // The signal has just gone (its parser is replaced in queue order):
        // an empty picture must not go down the road as a frame.
        if (size <= 0)
            return nullptr;
        return KTAVVideoBuffer::GetVideoBuffer_RAM(name, format, static_cast<uint32_t>(size), false);
    };
}

// The audio counterpart: the reader says how many bytes it needs, and the device's current audio
// format is attached to the buffer.
KTAVUSBDeviceInterface::AudioBufferProvider KTAVSourceVideoCaptureUSB::MakeAudioBufferProvider()
{
    return [gate = mContext->gate](int64_t byteCount) -> KTAVAudioBufferPtr {
        std::shared_ptr<KTAVSorrelRTUSBDevice> device;
        std::string name;
        {
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (gate->unit == nullptr)
                return nullptr;
            device = gate->device;
            name = gate->unit->GetFriendlyName();
        }
        if (!device)
            return nullptr;
        return KTAVAudioBuffer::GetAudioBuffer(name, byteCount, device->GetAudioFormat(), nullptr, 0);
    };
}

KTAVUSBDeviceInterface::MediaBufferDeliverer KTAVSourceVideoCaptureUSB::MakeDeliverer()
{
    // The gate stays locked for the whole delivery, unlike in the providers, because the unit is
    // used through a plain pointer. Whatever Deliver does must therefore not take the device
    // mutex.
    return [gate = mContext->gate](const KTAVMediaBufferPtr& buffer) {
        std::lock_guard<std::mutex> lock(gate->mutex);
        if (gate->unit != nullptr)
            gate->unit->Deliver(buffer);
    };
}

// Runs on the parser queue with the gate locked. A buffer that is neither video nor audio is
// dropped without an error.
void KTAVSourceVideoCaptureUSB::Deliver(const KTAVMediaBufferPtr& buffer)
{
    if (!buffer)
        return;
    if (std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer)) {
        WriteBufferToOutputPin(0, buffer);
        return;
    }
    if (std::dynamic_pointer_cast<KTAVAudioBuffer>(buffer)) {
        // The level meter is optional and gets the same buffer as the pin, not a copy, so both
        // must treat it as read-only.
        if (KTAVUnitPtr meter = GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::AudioLevelmeter))
            meter->WriteBuffer(buffer);
        WriteBufferToOutputPin(1, buffer);
    }
}

// A negative time marks the start time as unset, and only then is the reader's timing considered
// for a reset; a time of 0 or more is just passed to the base class.
void KTAVSourceVideoCaptureUSB::SetSourceStartTime(KTAVTimestamp time)
{
    KTAVSource::SetSourceStartTime(time);
    if (time.GetMicroseconds() >= 0)
        return;
    const KTAVTimestamp now = KTAVTimestamp::Now();
    // Consumes the flag set when UpdateObserver starts the stream: a reader that has just begun
    // needs no reset, so the first unset start time after it is let through.
    if (mStreamingJustStarted.exchange(false))
        return;
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
    if (device && device->IsStreaming()) {
        // Copied under the mutex, which is then released, so that the reset below does not run
        // with the device mutex held.
        int64_t lastReset = 0;
        {
            CNoxThreadMutexLocker locker(mContext->deviceMutex);
            lastReset = mContext->lastReaderReset;
        }
        // Limits how often the reader is reset. With now at 12,000,000 and the last reset at
        // 4,000,000 the difference is 8.0 seconds, and the reset happens only if that is more than
        // the interval.
        if (static_cast<double>(now.GetMicroseconds() - lastReset) / 1000000.0 > kReaderResetIntervalSeconds) {
            device->ResetReaderTiming();
            CNoxThreadMutexLocker locker(mContext->deviceMutex);
            // Takes the time again, so the interval counts from the end of the reset and not from
            // before it.
            mContext->lastReaderReset = KTAVTimestamp::Now().GetMicroseconds();
        }
    }
    mStreamingJustStarted = false;
}

// Teardown.

void KTAVSourceVideoCaptureUSB::Deinit()
{
    {
        // Also a unit whose pins failed: it was registered all the same,
        // and would go on hearing every settings change.
        CNoxThreadMutexLocker locker(mContext->deviceMutex);
        if (mContext->settingsHandler) {
            KTAVManager::GetInstance()->RemoveSettingsNotificationHandler(mContext->settingsHandler);
            mContext->settingsHandler.reset();
        }
    }
    if (!IsInitialized())
        return;
    // Streaming, the retry timer and the device end before the pins go: a
    // close does not stop a running stream, whose reader would go on over the
    // closed interfaces into released pins, and a retry would open the device
    // again for a unit that is gone. The closed device object stays the unit's.
    StopRetryTimer();
    // Only a copy is taken, and the mutex is released before the device is stopped. RetireDevice
    // queues the close behind an open that may still be running.
    std::shared_ptr<KTAVSorrelRTUSBDevice> device;
    {
        CNoxThreadMutexLocker locker(mContext->deviceMutex);
        device = mContext->device;
    }
    if (device)
        RetireDevice(std::move(device), true);
    {
        CNoxThreadMutexLocker locker(mContext->deviceMutex);
        if (mContext->service != 0) {
            IOObjectRelease(mContext->service);
            mContext->service = 0;
        }
    }
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVSource::Deinit();
}

// Takes the timer out under the mutex but stops it outside, since RunRetryTask takes the same
// mutex. Of two callers at once only one gets the timer, and without a timer the call does
// nothing.
void KTAVSourceVideoCaptureUSB::StopRetryTimer()
{
    std::shared_ptr<NoxDispatchTimer> timer;
    {
        CNoxThreadMutexLocker locker(mContext->deviceMutex);
        timer = std::move(mContext->retryTimer);
        mContext->retryTimer.reset();
    }
    if (timer)
        timer->Stop();
}

bool KTAVSourceVideoCaptureUSB::IsRetrying() const
{
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    return mContext->retryTimer != nullptr;
}

// The device's lifecycle.

namespace {

// One list for adding and removing, so that the two always match. The pointers refer to the global
// property names, which are not copied.
const std::string* const kSignalProperties[] = {&kKTAVPropDeviceSignalResolution, &kKTAVPropDeviceSignalFrameRate,
                                                &kKTAVPropDeviceSignalState, &kKTAVPropDeviceSignalInterlacedMode};

} // namespace

// Registers the unit weakly, so the device does not keep it alive. It does nothing once the unit
// has no shared owner, as when called from the destructor.
void KTAVSourceVideoCaptureUSB::ObserveDevice(const std::shared_ptr<KTAVSorrelRTUSBDevice>& device, bool add)
{
    std::weak_ptr<KTAVSourceVideoCaptureUSB> self = WeakSelf();
    if (!device || self.expired())
        return;
    const KVOItem item = KVOItem::FromWeak(std::weak_ptr<KVObserver>(self.lock()));
    for (const std::string* name : kSignalProperties) {
        if (add)
            device->AddPropertyObserver(item, *name);
        else
            device->RemovePropertyObserver(item, *name);
    }
}

// Needs a device in place and asserts without one; SetUnitState calls it with the mutex held and
// only after checking for a device.
KTAVResult KTAVSourceVideoCaptureUSB::AddDeviceObservers()
{
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
    if (!device) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    ObserveDevice(device, true);
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult KTAVSourceVideoCaptureUSB::RemoveDeviceObservers()
{
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
    if (!device) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    ObserveDevice(device, false);
    return KTAVResult(KTAVResult::Ok);
}

void KTAVSourceVideoCaptureUSB::UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty*)
{
    // Observers belong to the device class's properties, so the changes of
    // every Sorrel device arrive here, a replaced one's and another unit's
    // among them: the key names the device, and only the unit's own counts,
    // or another device's signal would be told as this unit's.
    if (pair.key != kKTAVPropDeviceSignalState) {
        // These changes are only passed on, so the device mutex is not kept while the listeners
        // are told.
        const std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
        if (device && device->GetObjectID() == key)
            NotifyPropertyChanged(pair);
        return;
    }
    // Held from the check of the device to the start or stop, so that SetUnitState cannot replace
    // the device in between and leave a stream running on a retired one.
    CNoxThreadMutexLocker locker(mContext->deviceMutex);
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = mContext->device;
    if (!device || device->GetObjectID() != key)
        return;
    const KTAVUSBDeviceInterface::SignalInfo signal = device->GetSignalInfo();
    // Acts only when the signal and the stream disagree, so repeated notifications of the same
    // state neither restart nor stop anything. The signal is read afresh from the device and not
    // taken from the pair.
    if (signal.mPresent && !device->IsStreaming()) {
        device->StartStreaming(MakeVideoBufferProvider(), MakeAudioBufferProvider(), MakeDeliverer());
        // Tells SetSourceStartTime to leave the fresh reader's timing alone once.
        mStreamingJustStarted = true;
    } else if (!signal.mPresent && device->IsStreaming()) {
        device->StopStreaming();
    }
    NotifyPropertyChanged(pair);
}

// Does not use the settings it is given but fetches the current ones, for the primary source's
// path. It posts the work instead of doing it here, because a setter may still hold the settings
// mutex and the board commands would then run on its thread.
void KTAVSourceVideoCaptureUSB::NotifySettingsChanged(const KTAVEngineSettings&)
{
    const KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
    const KTAVEngineSourceSettings source = settings.GetSourceSettings(settings.primarySource.sourceDevicePath);
    PostTask([source](KTAVSourceVideoCaptureUSB& unit) {
        CNoxThreadMutexLocker locker(unit.mContext->deviceMutex);
        // The device may have been replaced or removed since the task was posted; the settings go
        // to the one in place now.
        if (unit.mContext->device)
            unit.mContext->device->ApplySourceSettings(source);
    });
}

// The base class decides first, and a refused change leaves the device untouched. Opening and
// closing are only queued here, so success means the state was accepted, not that the device is
// open; failures show later in the connection and error properties.
KTAVResult KTAVSourceVideoCaptureUSB::SetUnitState(KTAVUnitState state)
{
    KTAVResult result = KTAVSource::SetUnitState(state);
    if (!result.Succeeded())
        return result;
    if (state == KTAVUnitStatePaused) {
        CNoxThreadMutexLocker locker(mContext->deviceMutex);
        std::shared_ptr<KTAVSorrelRTUSBDevice> device = mContext->device;
        if (!device)
            return KTAVResult(KTAVResult::Ok);
        if (device->IsStreaming())
            device->StopStreaming();
        // Has to come before the close task takes effect: the observers are removed from the
        // context's device, which RunCloseTask clears.
        RemoveDeviceObservers();
        // Names the device to close, as the unit may have another one by the time the task runs.
        // If the unit is gone by then the task is skipped, and the destructor has retired the
        // device.
        PostTask([device](KTAVSourceVideoCaptureUSB& unit) { unit.RunCloseTask(device); });
    } else if (state == KTAVUnitStateRunning) {
        // Clears what an earlier run left, before the new attempt. Only the error is told at once;
        // the connection state is told when the open has ended.
        mContext->connectionValid.exchange(true);
        mContext->deviceError.exchange(0);
        PostDeviceError();
        CNoxThreadMutexLocker locker(mContext->deviceMutex);
        if (mContext->capabilities && mContext->capabilities->mFamily == kSorrelFamily) {
            // The object in place is stopped and closed before it goes.
            if (std::shared_ptr<KTAVSorrelRTUSBDevice> previous = mContext->device) {
                // Done first, so the gate stops handing the old device to the buffer providers
                // before its stream is stopped.
                SetContextDevice(nullptr);
                ObserveDevice(previous, false);
                if (previous->IsStreaming())
                    previous->StopStreaming();
                // False because the observers were removed just above.
                RetireDevice(std::move(previous), false);
            }
            // A new object for every run. It is given the service that SetDevicePath found, which
            // is 0 if the device was not there.
            SetContextDevice(std::make_shared<KTAVSorrelRTUSBDevice>(mContext->identity, mContext->service));
        }
        if (mContext->device) {
            // Read now and carried into the task, so the first settings sent are those in force
            // when Running was set.
            const KTAVEngineSourceSettings settings = GetOwnSourceSettings();
            // RunOpenTask begins by taking the device mutex, which is held here until the
            // observers are added. The device is therefore observed before it opens, and the first
            // signal it finds is not missed.
            PostTask([settings](KTAVSourceVideoCaptureUSB& unit) { unit.RunOpenTask(settings); });
            AddDeviceObservers();
        }
    } else {
        KTAVAssertionFailed();
    }
    return KTAVResult(KTAVResult::Ok);
}

// Stops the stream on the caller's thread and leaves the close to the device queue. The queued
// task owns the device, so the close also happens when the unit has ended.
void KTAVSourceVideoCaptureUSB::RetireDevice(std::shared_ptr<KTAVSorrelRTUSBDevice> device, bool removeObservers)
{
    if (removeObservers)
        ObserveDevice(device, false);
    device->StopStreaming();
    // Closed on the device queue after the tasks already queued, which may
    // still be opening it.
    GetDeviceQueue()->dispatch_async([device = std::move(device)] { device->Close(); });
}

// Runs on the device queue. Success sends the settings to the board; failure marks the connection
// invalid and starts a timer that tries again at kRetryIntervalSeconds.
void KTAVSourceVideoCaptureUSB::RunOpenTask(const KTAVEngineSourceSettings& settings)
{
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
    if (!device)
        return;
    const KTAVResult result = device->Open();
    if (result.Succeeded()) {
        device->ApplySourceSettings(settings);
    } else {
        mContext->connectionValid.exchange(false);
        // Only a failure that carries a foreign code is told as a device error; after any other
        // one the error stays 0 and just the connection reads as invalid.
        if (result.GetKind() == static_cast<int32_t>(KTAVResultKind::Foreign) && result.GetCode() == 0) {
            mContext->deviceError.exchange(result.GetForeignCode());
            PostDeviceError();
        }
        // Ticks on the same queue as the other device work. It holds the unit weakly, since the
        // unit owns the timer and a strong hold would keep both alive.
        auto timer = std::make_shared<NoxDispatchTimer>(
            GetDeviceQueue(),
            [weak = WeakSelf()] {
                if (std::shared_ptr<KTAVSourceVideoCaptureUSB> unit = weak.lock())
                    unit->RunRetryTask();
            },
            true, true, kRetryIntervalSeconds);
        // A timer left by an earlier failed open is replaced, so only one retries. It is stopped
        // outside the mutex, which RunRetryTask also takes.
        std::shared_ptr<NoxDispatchTimer> previous;
        {
            CNoxThreadMutexLocker locker(mContext->deviceMutex);
            previous = std::move(mContext->retryTimer);
            mContext->retryTimer = std::move(timer);
        }
        if (previous)
            previous->Stop();
    }
    PostConnectionValid();
}

// One tick of the retry timer. A unit that has left Running ends the retries here, so a late tick
// cannot open a device that is meant to be closed.
void KTAVSourceVideoCaptureUSB::RunRetryTask()
{
    if (GetUnitState() != KTAVUnitStateRunning) {
        StopRetryTimer();
        return;
    }
    std::shared_ptr<KTAVSorrelRTUSBDevice> device = GetDevice();
    if (!device)
        return;
    const KTAVResult result = device->Open();
    if (result.Succeeded()) {
        mContext->connectionValid.exchange(true);
        // Reads the settings again instead of using those of the first attempt, as the user may
        // have changed them while the device was away.
        device->ApplySourceSettings(GetOwnSourceSettings());
        StopRetryTimer();
        PostConnectionValid();
        return;
    }
    // The connection is not told again here, because RunOpenTask has already told it as invalid; a
    // device error is told on each failed try.
    mContext->connectionValid.exchange(false);
    if (result.GetKind() == static_cast<int32_t>(KTAVResultKind::Foreign) && result.GetCode() == 0) {
        mContext->deviceError.exchange(result.GetForeignCode());
        PostDeviceError();
    }
}

// Stops the retries first, so that none opens the device again. If Paused and Running follow
// quickly, device A is replaced by B before this runs: the comparison below then leaves B in
// place, and only A is closed, though it has been queued for closing by RetireDevice too.
void KTAVSourceVideoCaptureUSB::RunCloseTask(const std::shared_ptr<KTAVSorrelRTUSBDevice>& device)
{
    StopRetryTimer();
    {
        // A Running since the pause has put a new object in place; that
        // one stays (taking it would leave a running unit with no device).
        CNoxThreadMutexLocker locker(mContext->deviceMutex);
        if (mContext->device == device)
            SetContextDevice(nullptr);
    }
    device->Close();
}

// Tells the listeners the stored value as it is at the time of the call, so the flag has to be set
// before this is called.
void KTAVSourceVideoCaptureUSB::PostConnectionValid()
{
    KTAVPropertyKVPair pair(KVCPropertyTypeBool, kKTAVPropDeviceUSBConnectionValid);
    pair.value.boolValue = mContext->connectionValid.load();
    NotifyPropertyChanged(pair);
}

void KTAVSourceVideoCaptureUSB::PostDeviceError()
{
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, kKTAVPropDeviceError);
    pair.value.intValue = mContext->deviceError.load();
    NotifyPropertyChanged(pair);
}
