#pragma once

// Audio components of the AudioToolbox stand-in: two kinds exist, the HAL
// output unit ('auou', 'ahal', 'appl') and the format converter ('aufc',
// 'conv', 'appl'). An instance is an AudioUnit (AudioUnit.h).

#include "platform/coreaudio/AudioHardware.h"

#include <cstdint>

using OSType = UInt32;

struct AudioComponentDescription {
  OSType componentType;
  OSType componentSubType;
  OSType componentManufacturer;
  UInt32 componentFlags;
  UInt32 componentFlagsMask;
};

class AudioComponentObject;
class AudioUnitObject;
using AudioComponent = const AudioComponentObject*;
using AudioComponentInstance = AudioUnitObject*;
using AudioUnit = AudioComponentInstance;

constexpr OSType kAudioUnitType_Output = CoreAudioFourCC("auou");
constexpr OSType kAudioUnitSubType_HALOutput = CoreAudioFourCC("ahal");
constexpr OSType kAudioUnitType_FormatConverter = CoreAudioFourCC("aufc");
constexpr OSType kAudioUnitSubType_AUConverter = CoreAudioFourCC("conv");
constexpr OSType kAudioUnitManufacturer_Apple = CoreAudioFourCC("appl");

// The component after inComponent (the first for null) whose type, subtype
// and manufacturer match; a zero field matches any. Null when none.
AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc);
// A new uninitialised instance of the component.
OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance);
// Stops, uninitialises and frees the instance.
OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance);
