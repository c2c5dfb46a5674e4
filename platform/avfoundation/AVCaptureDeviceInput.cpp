/*
 * Makes the input for a device after checking that it is given, listed and not set to refuse, in
 * that order. The first check that fails decides the message, and error is left untouched on
 * success.
 */
#include "platform/avfoundation/AVCaptureDeviceInput.h"

#include "platform/avfoundation/AVCaptureSessionSimulation.h"

AVCaptureDeviceInputPtr AVCaptureDeviceInput::deviceInputWithDevice(const AVCaptureDevicePtr& device,
                                                                    std::string* error)
{
    auto fail = [error](const char* message) -> AVCaptureDeviceInputPtr {
        if (error != nullptr)
            *error = message;
        return nullptr;
    };
    if (!device)
        return fail("no device");
    bool listed = false;
    // Compares IDs, not pointers, so an older object passes while a device with its ID is listed.
    for (const AVCaptureDevicePtr& present : AVCaptureDevice::devices())
        listed = listed || present->uniqueID() == device->uniqueID();
    if (!listed)
        return fail("the device is not connected");
    if (AVCaptureSessionSimulation::GetInstance().RefusesInput(device->uniqueID()))
        return fail("the device cannot be opened");
    auto input = std::make_shared<AVCaptureDeviceInput>(device);
    // Ports are added after construction because each is given the shared pointer to its input. A
    // muxed device gets two, video then audio.
    for (const AVMediaType* type : {&AVMediaTypeVideo, &AVMediaTypeAudio}) {
        if (device->hasMediaType(*type))
            input->mPorts.push_back(std::make_shared<AVCaptureInputPort>(*type, input));
    }
    return input;
}
