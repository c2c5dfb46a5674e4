#pragma once

#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/AVCaptureDeviceProfile.h"

#include <mutex>
#include <string>
#include <vector>

// The simulated system device list: the devices a test added, in the order
// added, and the chosen default audio device. Empty at start.
class AVCaptureDeviceSimulation {
public:
    static AVCaptureDeviceSimulation& GetInstance();

    // Appends a device; one with the same unique ID is replaced in place.
    AVCaptureDevicePtr AddDevice(const AVCaptureDeviceProfile& profile);
    // The removed device, or null when none had the ID.
    AVCaptureDevicePtr RemoveDevice(const std::string& uniqueID);
    void SetDefaultAudioDeviceID(const std::string& uniqueID);
    void Reset();

    std::vector<AVCaptureDevicePtr> Snapshot() const;
    std::string DefaultAudioDeviceID() const;

private:
    AVCaptureDeviceSimulation() = default;

    mutable std::mutex mMutex;
    std::vector<AVCaptureDevicePtr> mDevices;
    std::string mDefaultAudioDeviceID;
};
