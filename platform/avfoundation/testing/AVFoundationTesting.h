#pragma once

// Test controls of the simulated capture devices: define and remove devices,
// choose the default audio device, and connect or disconnect a device, which
// changes the list and posts the matching notification on the calling thread.

#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/AVCaptureDeviceSimulation.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <string>

inline AVCaptureDevicePtr AVFoundationTestingAddDevice(const AVCaptureDeviceProfile& profile)
{
    return AVCaptureDeviceSimulation::GetInstance().AddDevice(profile);
}

inline AVCaptureDevicePtr AVFoundationTestingRemoveDevice(const std::string& uniqueID)
{
    return AVCaptureDeviceSimulation::GetInstance().RemoveDevice(uniqueID);
}

inline void AVFoundationTestingSetDefaultAudioDevice(const std::string& uniqueID)
{
    AVCaptureDeviceSimulation::GetInstance().SetDefaultAudioDeviceID(uniqueID);
}

inline AVCaptureDevicePtr AVFoundationTestingConnectDevice(const AVCaptureDeviceProfile& profile)
{
    AVCaptureDevicePtr device = AVFoundationTestingAddDevice(profile);
    NSNotificationCenter::defaultCenter().postNotificationName(AVCaptureDeviceWasConnectedNotification, device);
    return device;
}

// Posts nothing when no device has the ID.
inline void AVFoundationTestingDisconnectDevice(const std::string& uniqueID)
{
    AVCaptureDevicePtr device = AVFoundationTestingRemoveDevice(uniqueID);
    if (device)
        NSNotificationCenter::defaultCenter().postNotificationName(AVCaptureDeviceWasDisconnectedNotification, device);
}

inline void AVFoundationTestingReset()
{
    AVCaptureDeviceSimulation::GetInstance().Reset();
}
