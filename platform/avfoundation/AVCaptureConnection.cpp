/*
 * Builds connections between input ports and an output, and gives those with audio their two
 * channels. The factory checks its arguments first, because the constructor calls carries(), which
 * dereferences each port.
 */
#include "platform/avfoundation/AVCaptureConnection.h"

#include "platform/avfoundation/AVCaptureOutput.h"

AVCaptureConnectionPtr AVCaptureConnection::connectionWithInputPorts(const std::vector<AVCaptureInputPortPtr>& ports,
                                                                     const std::shared_ptr<AVCaptureOutput>& output)
{
    if (ports.empty() || !output)
        return nullptr;
    // One null port rejects the whole connection rather than being skipped.
    for (const AVCaptureInputPortPtr& port : ports) {
        if (!port)
            return nullptr;
    }
    return std::make_shared<AVCaptureConnection>(ports, output);
}

AVCaptureConnection::AVCaptureConnection(std::vector<AVCaptureInputPortPtr> ports,
                                         const std::shared_ptr<AVCaptureOutput>& output)
    : mPorts(std::move(ports)), mOutput(output)
{
    constexpr int kStereoChannels = 2;
    // mPorts is already filled by the initialiser list, so carries() can be used here. However
    // many audio ports there are, two channels are made; without audio the list stays empty.
    if (carries(AVMediaTypeAudio)) {
        for (int channel = 0; channel < kStereoChannels; ++channel)
            mAudioChannels.push_back(std::make_shared<AVCaptureAudioChannel>());
    }
}

bool AVCaptureConnection::carries(const AVMediaType& mediaType) const
{
    for (const AVCaptureInputPortPtr& port : mPorts) {
        if (port->mediaType() == mediaType)
            return true;
    }
    return false;
}
