#pragma once

#include "platform/coreaudio/AudioHardware.h"
#include "platform/coreaudio/CoreAudioSimulatedDeviceProfile.h"

#include <mutex>
#include <vector>

// The simulated hardware layer: the devices a test defined, in the order
// defined, and whether the system object's device list can be read.
class CoreAudioSimulatedHAL {
public:
  static CoreAudioSimulatedHAL& GetInstance();

  void AddDevice(const CoreAudioSimulatedDeviceProfile& profile);
  void SetDeviceListFailure(OSStatus failure);
  void Reset();

  OSStatus GetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32* size);
  OSStatus GetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32* size, void* data);

private:
  CoreAudioSimulatedHAL() = default;
  // Null when no device has the ID.
  const CoreAudioSimulatedDeviceProfile* Find(AudioObjectID object) const;
  // The stream count of the scope; the device list for the system object.
  OSStatus ReadDevice(const CoreAudioSimulatedDeviceProfile& device, const AudioObjectPropertyAddress& address,
                      UInt32* size, void* data);

  std::mutex mMutex;
  std::vector<CoreAudioSimulatedDeviceProfile> mDevices;
  OSStatus mDeviceListFailure = kAudioHardwareNoError;
};
