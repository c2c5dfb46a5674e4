#pragma once

#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/AVCaptureInputPort.h"
#include "platform/objc/NSObject.h"

#include <memory>
#include <string>
#include <vector>

class AVCaptureDeviceInput;
using AVCaptureDeviceInputPtr = std::shared_ptr<AVCaptureDeviceInput>;

// The input of a capture device: one port per media type the device has,
// video first, then audio.
class AVCaptureDeviceInput : public NSObject {
public:
    // Null with a message in error (when given) for a null device, a device
    // no longer in the device list, or one a test made refuse its input.
    static AVCaptureDeviceInputPtr deviceInputWithDevice(const AVCaptureDevicePtr& device, std::string* error);

    explicit AVCaptureDeviceInput(AVCaptureDevicePtr device) : mDevice(std::move(device)) {}

    const AVCaptureDevicePtr& device() const { return mDevice; }
    const std::vector<AVCaptureInputPortPtr>& ports() const { return mPorts; }

private:
    AVCaptureDevicePtr mDevice;
    std::vector<AVCaptureInputPortPtr> mPorts;
};
