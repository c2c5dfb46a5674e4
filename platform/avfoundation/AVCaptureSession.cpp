#include "platform/avfoundation/AVCaptureSession.h"

#include "platform/avfoundation/AVCaptureSessionSimulation.h"

#include <algorithm>

AVCaptureSession::~AVCaptureSession()
{
    AVCaptureSessionSimulation::GetInstance().Unregister(this);
}

bool AVCaptureSession::HasInputLocked(const AVCaptureDeviceInputPtr& input) const
{
    return std::find(mInputs.begin(), mInputs.end(), input) != mInputs.end();
}

bool AVCaptureSession::HasOutputLocked(const AVCaptureOutputPtr& output) const
{
    return std::find(mOutputs.begin(), mOutputs.end(), output) != mOutputs.end();
}

bool AVCaptureSession::canAddInput(const AVCaptureDeviceInputPtr& input) const
{
    if (!input || !input->device() ||
        AVCaptureSessionSimulation::GetInstance().RefusesSessionInput(input->device()->uniqueID()))
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    return !HasInputLocked(input);
}

void AVCaptureSession::addInput(const AVCaptureDeviceInputPtr& input)
{
    if (!canAddInput(input))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mInputs.push_back(input);
    for (const AVCaptureOutputPtr& output : mOutputs)
        ConnectLocked(input, output);
}

void AVCaptureSession::addInputWithNoConnections(const AVCaptureDeviceInputPtr& input)
{
    if (!canAddInput(input))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mInputs.push_back(input);
}

bool AVCaptureSession::canAddOutput(const AVCaptureOutputPtr& output) const
{
    if (!output || AVCaptureSessionSimulation::GetInstance().RefusesOutput(output->mediaType()))
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    return !HasOutputLocked(output);
}

void AVCaptureSession::addOutput(const AVCaptureOutputPtr& output)
{
    if (!canAddOutput(output))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mOutputs.push_back(output);
    for (const AVCaptureDeviceInputPtr& input : mInputs)
        ConnectLocked(input, output);
}

void AVCaptureSession::addOutputWithNoConnections(const AVCaptureOutputPtr& output)
{
    if (!canAddOutput(output))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mOutputs.push_back(output);
}

void AVCaptureSession::ConnectLocked(const AVCaptureDeviceInputPtr& input, const AVCaptureOutputPtr& output)
{
    // An output takes one connection of its media type.
    for (const AVCaptureConnectionPtr& connection : mConnections) {
        if (connection->output() == output)
            return;
    }
    for (const AVCaptureInputPortPtr& port : input->ports()) {
        if (port->mediaType() == output->mediaType()) {
            mConnections.push_back(std::make_shared<AVCaptureConnection>(std::vector<AVCaptureInputPortPtr>{port}, output));
            return;
        }
    }
}

bool AVCaptureSession::canAddConnection(const AVCaptureConnectionPtr& connection) const
{
    if (!connection || AVCaptureSessionSimulation::GetInstance().RefusesConnections())
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!HasOutputLocked(connection->output()) ||
        std::find(mConnections.begin(), mConnections.end(), connection) != mConnections.end())
        return false;
    for (const AVCaptureInputPortPtr& port : connection->inputPorts()) {
        if (!HasInputLocked(port->input()))
            return false;
    }
    return true;
}

void AVCaptureSession::addConnection(const AVCaptureConnectionPtr& connection)
{
    if (!canAddConnection(connection))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mConnections.push_back(connection);
}

void AVCaptureSession::startRunning()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mRunning)
            return;
        mRunning = true;
    }
    AVCaptureSessionSimulation::GetInstance().Register(std::static_pointer_cast<AVCaptureSession>(shared_from_this()));
}

void AVCaptureSession::stopRunning()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRunning = false;
    }
    AVCaptureSessionSimulation::GetInstance().Unregister(this);
}

bool AVCaptureSession::isRunning() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRunning;
}

std::vector<AVCaptureDeviceInputPtr> AVCaptureSession::inputs() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInputs;
}

std::vector<AVCaptureOutputPtr> AVCaptureSession::outputs() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOutputs;
}

std::vector<AVCaptureConnectionPtr> AVCaptureSession::connections() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mConnections;
}

void AVCaptureSession::DeliverFromDevice(const std::string& deviceID, const AVMediaType& mediaType,
                                         const std::function<CMSampleBufferRef(AVCaptureOutput& output)>& make)
{
    std::vector<AVCaptureConnectionPtr> connections;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mRunning)
            return;
        connections = mConnections;
    }
    for (const AVCaptureConnectionPtr& connection : connections) {
        bool fromDevice = false;
        for (const AVCaptureInputPortPtr& port : connection->inputPorts()) {
            AVCaptureDeviceInputPtr input = port->input();
            fromDevice = fromDevice || (port->mediaType() == mediaType && input && input->device()->uniqueID() == deviceID);
        }
        AVCaptureOutputPtr output = connection->output();
        if (!fromDevice || !output || output->mediaType() != mediaType)
            continue;
        if (CMSampleBufferRef sample = make(*output)) {
            output->DeliverSample(sample, connection);
            CFRelease(sample);
        }
    }
}
