/*
 * Passes the two property calls on to the single simulated hardware layer, dropping the qualifier
 * arguments.
 */
#include "platform/coreaudio/AudioHardware.h"

#include "platform/coreaudio/CoreAudioSimulatedHAL.h"

OSStatus AudioObjectGetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress* address, UInt32,
                                        const void*, UInt32* dataSize)
{
  // The address is dereferenced below, so null has to stop here; the size and data pointers go on
  // as they are because the layer tests them itself.
  if (address == nullptr)
    return kAudioHardwareBadPropertySizeError;
  return CoreAudioSimulatedHAL::GetInstance().GetPropertyDataSize(object, *address, dataSize);
}

OSStatus AudioObjectGetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address, UInt32,
                                    const void*, UInt32* dataSize, void* data)
{
  if (address == nullptr)
    return kAudioHardwareBadPropertySizeError;
  return CoreAudioSimulatedHAL::GetInstance().GetPropertyData(object, *address, dataSize, data);
}
