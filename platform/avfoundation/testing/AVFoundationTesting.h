#pragma once

// Test controls of the simulated capture devices: define and remove devices,
// choose the default audio device, and connect or disconnect a device, which
// changes the list and posts the matching notification on the calling thread.

#include "platform/avfoundation/AVCaptureAuthorization.h"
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

// Capture permissions: a scripted status per media type, and requests held
// until a test answers them (from any thread).
inline void AVFoundationTestingSetAuthorizationStatus(const AVMediaType& mediaType, AVAuthorizationStatus status)
{
    AVCaptureAuthorization::GetInstance().SetStatus(mediaType, status);
}

inline void AVFoundationTestingHoldAccessRequests(bool holds)
{
    AVCaptureAuthorization::GetInstance().SetHoldsRequests(holds);
}

inline size_t AVFoundationTestingPendingAccessRequests(const AVMediaType& mediaType)
{
    return AVCaptureAuthorization::GetInstance().PendingRequestCount(mediaType);
}

inline void AVFoundationTestingWaitForAccessRequests(const AVMediaType& mediaType, size_t count)
{
    AVCaptureAuthorization::GetInstance().WaitForPendingRequests(mediaType, count);
}

inline bool AVFoundationTestingAnswerAccessRequest(const AVMediaType& mediaType, AVAuthorizationStatus status,
                                                   bool granted)
{
    return AVCaptureAuthorization::GetInstance().AnswerRequest(mediaType, status, granted);
}

inline void AVFoundationTestingReset()
{
    AVCaptureDeviceSimulation::GetInstance().Reset();
    AVCaptureAuthorization::GetInstance().Reset();
}
