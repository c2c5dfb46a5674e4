#pragma once

#include "platform/avfoundation/AVCaptureAuthorization.h"
#include "platform/avfoundation/AVCaptureDeviceFormat.h"
#include "platform/avfoundation/AVCaptureDeviceProfile.h"
#include "platform/avfoundation/AVMediaType.h"
#include "platform/foundation/NSNotification.h"
#include "platform/objc/NSObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AVCaptureDevice;
using AVCaptureDevicePtr = std::shared_ptr<AVCaptureDevice>;

// Posted through the default notification centre with the device as sender,
// on the thread that connects or disconnects it.
extern const NSNotificationName AVCaptureDeviceWasConnectedNotification;
extern const NSNotificationName AVCaptureDeviceWasDisconnectedNotification;

// A capture device of the system: a camera, a microphone or a muxed device.
// A device object keeps its values for its life.
class AVCaptureDevice : public NSObject {
public:
    explicit AVCaptureDevice(AVCaptureDeviceProfile profile);

    // The system's capture devices, audio-only ones included: a fresh
    // snapshot in the system's order.
    static std::vector<AVCaptureDevicePtr> devices();
    // For audio the device chosen as the system's default when it is
    // present, else the first device with audio; for other types the first
    // device with the type; null when there is none.
    static AVCaptureDevicePtr defaultDeviceWithMediaType(const AVMediaType& mediaType);

    // The user's capture permission for the media type (3, authorised, on
    // Linux) and a request for it, whose handler may run on any thread.
    static AVAuthorizationStatus authorizationStatusForMediaType(const AVMediaType& mediaType);
    static void requestAccessForMediaType(const AVMediaType& mediaType, std::function<void(bool granted)> handler);

    const std::string& uniqueID() const { return mProfile.uniqueID; }
    const std::string& localizedName() const { return mProfile.localizedName; }
    // A muxed device has video and audio as well.
    bool hasMediaType(const AVMediaType& mediaType) const;
    // The linked devices still in the device list, in order.
    std::vector<AVCaptureDevicePtr> linkedDevices() const;
    const AVCaptureDeviceFormatPtr& activeFormat() const { return mActiveFormat; }

private:
    AVCaptureDeviceProfile mProfile;
    AVCaptureDeviceFormatPtr mActiveFormat;
};
