/*
 * Plays a capture device with settable media, device path and frame rate limit. Register ties a
 * source type to a factory that makes such sources, and CreateOutputPins then either returns a
 * preset failure or builds the pins through KTAVSource and moves the unit to Paused. The path and
 * the rate can be reached both as named properties and through plain accessors, which share one
 * mutex.
 */
#include "tests/support/KTAVTestCaptureSource.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"

// The name joins source and usage type, so types 3 and 1 give "Capture 3/1". The last base
// argument is 2 when both media are carried and 1 otherwise, including when neither is.
// GetPropertyList can be called this early because it is static and touches no members.
KTAVTestCaptureSource::KTAVTestCaptureSource(const KTAVSourceCreationDescriptor& descriptor, bool hasVideo,
                                             bool hasAudio, const std::string& devicePath)
    : KTAVPropertyRecorder<KTAVTestUnitBase<KTAVSource>>(
          "Capture " + std::to_string(descriptor.sourceType) + "/" + std::to_string(descriptor.usageType),
          GetPropertyList(), descriptor, hasVideo && hasAudio ? 2 : 1),
      mHasVideo(hasVideo),
      mHasAudio(hasAudio),
      mDevicePath(devicePath)
{
}

const KVCMap* KTAVTestCaptureSource::GetPropertyList()
{
    using S = KTAVTestCaptureSource;
    // Extends the KTAVSource map, so the properties listed there stay reachable beside the two
    // added here.
    static const KVCMap* map =
        KVCMapBuilder<S>(KTAVSource::GetPropertyList())
            .String(kKTAVPropDevicePath, KVCPropertyAccessReadWrite, &S::SetDevicePath, &S::GetDevicePath)
            .Double(kKTAVPropDeviceMaxFrameRate, KVCPropertyAccessReadWrite, &S::SetDeviceMaxFrameRate,
                    &S::GetDeviceMaxFrameRate)
            .Build();
    return map;
}

KTAVResult KTAVTestCaptureSource::CreateOutputPins(KTAVPinQueueMode mode)
{
    // The preset failure is tested first, so neither the base class nor the unit state is touched
    // when it applies.
    if (!mCreatePinsResult.Succeeded())
        return mCreatePinsResult;
    KTAVResult result = KTAVSource::CreateOutputPins(mode);
    // Paused is stored after the base call succeeds; on failure the state is not changed here and
    // the base's result goes back to the caller.
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    return result;
}

void KTAVTestCaptureSource::SetDevicePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDevicePath = path;
}

std::string KTAVTestCaptureSource::GetDevicePath() const
{
    // The string is copied while the lock is held, so a concurrent SetDevicePath cannot change it
    // halfway through.
    std::lock_guard<std::mutex> lock(mMutex);
    return mDevicePath;
}

void KTAVTestCaptureSource::SetDeviceMaxFrameRate(double rate)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDeviceMaxFrameRate = rate;
}

double KTAVTestCaptureSource::GetDeviceMaxFrameRate() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDeviceMaxFrameRate;
}

KTAVScopedUnitType KTAVTestCaptureSource::Register(int32_t sourceType, bool hasVideo, bool hasAudio,
                                                   const std::string& devicePath)
{
    // The media flags and the path are captured by value, since the factory runs after Register
    // has returned and its arguments may be gone. Each call makes a new source.
    return KTAVScopedUnitType::Source(sourceType,
                                      [hasVideo, hasAudio, devicePath](KTAVSourceCreationDescriptor descriptor) {
                                          return std::shared_ptr<KTAVSource>(std::make_shared<KTAVTestCaptureSource>(
                                              descriptor, hasVideo, hasAudio, devicePath));
                                      });
}
