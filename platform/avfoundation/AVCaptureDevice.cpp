/*
 * Turns a device profile into a device object with its active format, and answers lookups over the
 * simulated device list. Each lookup works on its own snapshot, so devices coming or going
 * meanwhile do not disturb the loops. Permission calls are passed on to the authorisation
 * singleton.
 */
#include "platform/avfoundation/AVCaptureDevice.h"

#include "platform/avfoundation/AVCaptureDeviceSimulation.h"
#include "platform/corevideo/CVPixelFormatType.h"

#include <algorithm>

const AVMediaType AVMediaTypeVideo = "vide";
const AVMediaType AVMediaTypeAudio = "soun";
const AVMediaType AVMediaTypeMuxed = "muxx";

const NSNotificationName AVCaptureDeviceWasConnectedNotification = "AVCaptureDeviceWasConnectedNotification";
const NSNotificationName AVCaptureDeviceWasDisconnectedNotification = "AVCaptureDeviceWasDisconnectedNotification";

AVCaptureDevice::AVCaptureDevice(AVCaptureDeviceProfile profile) : mProfile(std::move(profile))
{
    std::vector<AVFrameRateRange> ranges;
    CMVideoFormatDescriptionRef description = nullptr;
    if (hasMediaType(AVMediaTypeVideo)) {
        // A profile with a maximum of 30 gives the single range 1 to 30 frames per second.
        ranges.emplace_back(1.0, mProfile.maxFrameRate);
        CMVideoFormatDescriptionCreate(kCFAllocatorDefault, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange,
                                       mProfile.width, mProfile.height, nullptr, &description);
    }
    // The format takes over the reference made above and releases it in its destructor, so there
    // is no CFRelease here. Without video it gets no ranges and a null description.
    mActiveFormat = std::make_shared<AVCaptureDeviceFormat>(std::move(ranges), description);
}

std::vector<AVCaptureDevicePtr> AVCaptureDevice::devices()
{
    return AVCaptureDeviceSimulation::GetInstance().Snapshot();
}

AVCaptureDevicePtr AVCaptureDevice::defaultDeviceWithMediaType(const AVMediaType& mediaType)
{
    const std::vector<AVCaptureDevicePtr> list = devices();
    if (mediaType == AVMediaTypeAudio) {
        const std::string chosen = AVCaptureDeviceSimulation::GetInstance().DefaultAudioDeviceID();
        for (const AVCaptureDevicePtr& device : list) {
            // The chosen ID must be listed and have audio. If it is empty, gone or names a
            // video-only device, the search below takes the first device with audio.
            if (!chosen.empty() && device->uniqueID() == chosen && device->hasMediaType(mediaType))
                return device;
        }
    }
    for (const AVCaptureDevicePtr& device : list) {
        if (device->hasMediaType(mediaType))
            return device;
    }
    return nullptr;
}

AVAuthorizationStatus AVCaptureDevice::authorizationStatusForMediaType(const AVMediaType& mediaType)
{
    return AVCaptureAuthorization::GetInstance().StatusForMediaType(mediaType);
}

void AVCaptureDevice::requestAccessForMediaType(const AVMediaType& mediaType, std::function<void(bool granted)> handler)
{
    AVCaptureAuthorization::GetInstance().RequestAccess(mediaType, std::move(handler));
}

bool AVCaptureDevice::hasMediaType(const AVMediaType& mediaType) const
{
    const auto& types = mProfile.mediaTypes;
    auto has = [&types](const AVMediaType& type) { return std::find(types.begin(), types.end(), type) != types.end(); };
    if (has(mediaType))
        return true;
    // A device listing only the muxed type answers true for video and audio. It does not work the
    // other way: one listing video and audio separately is not muxed.
    return (mediaType == AVMediaTypeVideo || mediaType == AVMediaTypeAudio) && has(AVMediaTypeMuxed);
}

std::vector<AVCaptureDevicePtr> AVCaptureDevice::linkedDevices() const
{
    std::vector<AVCaptureDevicePtr> linked;
    const std::vector<AVCaptureDevicePtr> list = devices();
    // Walking the profile's IDs, not the list, keeps the profile's order: IDs b, x, a with devices
    // a, b present give b, a.
    for (const std::string& id : mProfile.linkedDeviceIDs) {
        auto it =
            std::find_if(list.begin(), list.end(), [&id](const auto& device) { return device->uniqueID() == id; });
        if (it != list.end())
            linked.push_back(*it);
    }
    return linked;
}
