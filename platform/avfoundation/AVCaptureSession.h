#pragma once

#include "platform/avfoundation/AVCaptureConnection.h"
#include "platform/avfoundation/AVCaptureDeviceInput.h"
#include "platform/avfoundation/AVCaptureOutput.h"
#include "platform/objc/NSObject.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AVCaptureSession;
using AVCaptureSessionPtr = std::shared_ptr<AVCaptureSession>;

// A capture session: inputs, outputs and the connections between them.
// Adding an input or output with connections links each output to the first
// port of its media type; the "NoConnections" forms leave that to
// addConnection. While running, the samples of its inputs' devices flow
// through its connections to the outputs. Tests can make a session refuse
// inputs, outputs or connections (AVCaptureSessionSimulation).
class AVCaptureSession : public NSObject {
public:
    AVCaptureSession() = default;
    ~AVCaptureSession() override;

    bool canAddInput(const AVCaptureDeviceInputPtr& input) const;
    void addInput(const AVCaptureDeviceInputPtr& input);
    void addInputWithNoConnections(const AVCaptureDeviceInputPtr& input);
    bool canAddOutput(const AVCaptureOutputPtr& output) const;
    void addOutput(const AVCaptureOutputPtr& output);
    void addOutputWithNoConnections(const AVCaptureOutputPtr& output);
    bool canAddConnection(const AVCaptureConnectionPtr& connection) const;
    void addConnection(const AVCaptureConnectionPtr& connection);

    void startRunning();
    void stopRunning();
    bool isRunning() const;

    std::vector<AVCaptureDeviceInputPtr> inputs() const;
    std::vector<AVCaptureOutputPtr> outputs() const;
    std::vector<AVCaptureConnectionPtr> connections() const;

    // Hands a sample made for each output to every connection of the
    // session that carries the media type from a port of the device; make
    // may answer null to skip an output; a sample it answers is handed over
    // retained and released here. Not while stopped.
    void DeliverFromDevice(const std::string& deviceID, const AVMediaType& mediaType,
                           const std::function<CMSampleBufferRef(AVCaptureOutput& output)>& make);

private:
    bool HasInputLocked(const AVCaptureDeviceInputPtr& input) const;
    bool HasOutputLocked(const AVCaptureOutputPtr& output) const;
    void ConnectLocked(const AVCaptureDeviceInputPtr& input, const AVCaptureOutputPtr& output);

    mutable std::mutex mMutex;
    std::vector<AVCaptureDeviceInputPtr> mInputs;
    std::vector<AVCaptureOutputPtr> mOutputs;
    std::vector<AVCaptureConnectionPtr> mConnections;
    bool mRunning = false;
};
