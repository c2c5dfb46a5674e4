/*
 * Holds the list of simulated devices and the ID of the default audio device, both under one
 * mutex. Tests change them here, and AVCaptureDevice reads them as copies, so no caller works on
 * the list itself.
 */
#include "platform/avfoundation/AVCaptureDeviceSimulation.h"

#include <algorithm>
#include <utility>

AVCaptureDeviceSimulation& AVCaptureDeviceSimulation::GetInstance()
{
    static AVCaptureDeviceSimulation simulation;
    return simulation;
}

AVCaptureDevicePtr AVCaptureDeviceSimulation::AddDevice(const AVCaptureDeviceProfile& profile)
{
    auto device = std::make_shared<AVCaptureDevice>(profile);
    // A replaced device goes after the lock: its teardown may read the list.
    AVCaptureDevicePtr replaced;
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = std::find_if(mDevices.begin(), mDevices.end(),
                           [&profile](const auto& entry) { return entry->uniqueID() == profile.uniqueID; });
    // A known ID is replaced in place and keeps its position, which matters because the first
    // matching device serves as the default.
    if (it != mDevices.end())
        replaced = std::exchange(*it, device);
    else
        mDevices.push_back(device);
    return device;
}

AVCaptureDevicePtr AVCaptureDeviceSimulation::RemoveDevice(const std::string& uniqueID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = std::find_if(mDevices.begin(), mDevices.end(),
                           [&uniqueID](const auto& entry) { return entry->uniqueID() == uniqueID; });
    if (it == mDevices.end())
        return nullptr;
    // The copy keeps the device alive past the erase. The default audio ID is left alone, so
    // adding the device back makes it the default again.
    AVCaptureDevicePtr removed = *it;
    mDevices.erase(it);
    return removed;
}

void AVCaptureDeviceSimulation::SetDefaultAudioDeviceID(const std::string& uniqueID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The ID is not checked against the list, so it may be set before its device is added.
    mDefaultAudioDeviceID = uniqueID;
}

void AVCaptureDeviceSimulation::Reset()
{
    // Declared before the lock so that it is destroyed after the unlock; devices whose last
    // reference is here are torn down without the mutex held.
    std::vector<AVCaptureDevicePtr> removed;
    std::lock_guard<std::mutex> lock(mMutex);
    removed.swap(mDevices);
    mDefaultAudioDeviceID.clear();
}

std::vector<AVCaptureDevicePtr> AVCaptureDeviceSimulation::Snapshot() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Copies the pointers, not the devices, so a device removed later lives on while a snapshot
    // holds it.
    return mDevices;
}

std::string AVCaptureDeviceSimulation::DefaultAudioDeviceID() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDefaultAudioDeviceID;
}
