#pragma once

// Audio components of the AudioToolbox stand-in: two kinds are built in, the
// HAL output unit ('auou', 'ahal', 'appl') and the format converter ('aufc',
// 'conv', 'appl'); tests may register more (testing/AudioToolboxTesting.h).
// An instance is an AudioUnit (AudioUnit.h).

#include "platform/corefoundation/CFString.h"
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
constexpr OSType kAudioUnitType_Effect = CoreAudioFourCC("aufx");
constexpr OSType kAudioUnitSubType_TimePitch = CoreAudioFourCC("tmpt");

// The component after inComponent (the first for null) whose type, subtype
// and manufacturer match; a zero field matches any. Null when none.
AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* inDesc);
// The component's description; kAudio_ParamError (-50) for an unknown one.
OSStatus AudioComponentGetDescription(AudioComponent inComponent, AudioComponentDescription* outDesc);
// A new string (released by the caller) with the component's name.
OSStatus AudioComponentCopyName(AudioComponent inComponent, CFStringRef* outName);
// A new uninitialised instance of the component.
OSStatus AudioComponentInstanceNew(AudioComponent inComponent, AudioComponentInstance* outInstance);
// Stops, uninitialises and frees the instance.
OSStatus AudioComponentInstanceDispose(AudioComponentInstance inInstance);
