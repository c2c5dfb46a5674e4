#pragma once

#include "platform/avfoundation/AVCaptureAudioChannel.h"
#include "platform/avfoundation/AVCaptureInputPort.h"
#include "platform/objc/NSObject.h"

#include <memory>
#include <vector>

class AVCaptureOutput;
class AVCaptureConnection;
using AVCaptureConnectionPtr = std::shared_ptr<AVCaptureConnection>;

// A route from input ports to an output. A connection with an audio port
// has two audio channels (stereo).
class AVCaptureConnection : public NSObject {
public:
    // Null without ports or output.
    static AVCaptureConnectionPtr connectionWithInputPorts(const std::vector<AVCaptureInputPortPtr>& ports,
                                                           const std::shared_ptr<AVCaptureOutput>& output);

    AVCaptureConnection(std::vector<AVCaptureInputPortPtr> ports, const std::shared_ptr<AVCaptureOutput>& output);

    const std::vector<AVCaptureInputPortPtr>& inputPorts() const { return mPorts; }
    // The output, while it lives.
    std::shared_ptr<AVCaptureOutput> output() const { return mOutput.lock(); }
    const std::vector<AVCaptureAudioChannelPtr>& audioChannels() const { return mAudioChannels; }
    // True when a port of the connection carries the media type.
    bool carries(const AVMediaType& mediaType) const;

private:
    std::vector<AVCaptureInputPortPtr> mPorts;
    std::weak_ptr<AVCaptureOutput> mOutput;
    std::vector<AVCaptureAudioChannelPtr> mAudioChannels;
};
