#pragma once

#include "platform/avfoundation/AVMediaType.h"
#include "platform/objc/NSObject.h"

#include <memory>

class AVCaptureDeviceInput;

// One stream of an input: its media type and the input it belongs to.
class AVCaptureInputPort : public NSObject {
public:
    AVCaptureInputPort(AVMediaType mediaType, std::weak_ptr<AVCaptureDeviceInput> input)
        : mMediaType(std::move(mediaType)), mInput(std::move(input))
    {
    }

    const AVMediaType& mediaType() const { return mMediaType; }
    std::shared_ptr<AVCaptureDeviceInput> input() const { return mInput.lock(); }

private:
    AVMediaType mMediaType;
    std::weak_ptr<AVCaptureDeviceInput> mInput;
};

using AVCaptureInputPortPtr = std::shared_ptr<AVCaptureInputPort>;
