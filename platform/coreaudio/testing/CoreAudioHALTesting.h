#pragma once

// Test controls of the simulated audio hardware layer: define devices, make
// the device list fail, and empty it again.

#include "platform/coreaudio/CoreAudioSimulatedDeviceSpec.h"
#include "platform/coreaudio/CoreAudioSimulatedHAL.h"

inline void CoreAudioTestingAddDevice(const CoreAudioSimulatedDeviceSpec& spec)
{
  CoreAudioSimulatedHAL::GetInstance().AddDevice(spec);
}

inline void CoreAudioTestingFailDeviceList(OSStatus failure)
{
  CoreAudioSimulatedHAL::GetInstance().SetDeviceListFailure(failure);
}

inline void CoreAudioTestingReset()
{
  CoreAudioSimulatedHAL::GetInstance().Reset();
}
