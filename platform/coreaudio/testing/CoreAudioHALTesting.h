#pragma once

// Test controls of the simulated audio hardware layer: define devices, make
// the device list fail, and empty it again.

#include "platform/coreaudio/CoreAudioSimulatedDeviceProfile.h"
#include "platform/coreaudio/CoreAudioSimulatedHAL.h"

inline void CoreAudioTestingAddDevice(const CoreAudioSimulatedDeviceProfile& profile)
{
  CoreAudioSimulatedHAL::GetInstance().AddDevice(profile);
}

inline void CoreAudioTestingFailDeviceList(OSStatus failure)
{
  CoreAudioSimulatedHAL::GetInstance().SetDeviceListFailure(failure);
}

inline void CoreAudioTestingReset()
{
  CoreAudioSimulatedHAL::GetInstance().Reset();
}
