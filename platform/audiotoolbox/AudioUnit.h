#pragma once

// The AudioUnit calls of the AudioToolbox stand-in: properties, parameters,
// initialisation, rendering and the output unit's start and stop. The
// property and parameter IDs are those the units answer.

#include "platform/audiotoolbox/AudioComponent.h"
#include "platform/coreaudio/CoreAudioTypes.h"

#include <cstdint>

using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitParameterID = UInt32;
using AudioUnitParameterValue = float;
using AudioUnitRenderActionFlags = UInt32;

struct AudioTimeStamp {
  double mSampleTime = 0;
  std::uint64_t mHostTime = 0;
  double mRateScalar = 0;
  std::uint64_t mWordClockTime = 0;
  UInt32 mFlags = 0;
  UInt32 mReserved = 0;
};

constexpr UInt32 kAudioTimeStampSampleTimeValid = 1u << 0;

using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber,
                                      UInt32 inNumberFrames, AudioBufferList* ioData);

struct AURenderCallbackStruct {
  AURenderCallback inputProc;
  void* inputProcRefCon;
};

// In and out channel counts; -1 and -2 are wildcards (see the units).
struct AUChannelInfo {
  std::int16_t inChannels;
  std::int16_t outChannels;
};

constexpr AudioUnitScope kAudioUnitScope_Global = 0;
constexpr AudioUnitScope kAudioUnitScope_Input = 1;
constexpr AudioUnitScope kAudioUnitScope_Output = 2;

// An AudioStreamBasicDescription per scope and element.
constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;
// Float64 seconds the unit delays its output; global scope.
constexpr AudioUnitPropertyID kAudioUnitProperty_Latency = 12;
// AUChannelInfo pairs of the channel counts the unit takes; global scope.
constexpr AudioUnitPropertyID kAudioUnitProperty_SupportedNumChannels = 13;
// UInt32: the most frames one render call may ask for.
constexpr AudioUnitPropertyID kAudioUnitProperty_MaximumFramesPerSlice = 14;
// AURenderCallbackStruct: where the unit gets its input.
constexpr AudioUnitPropertyID kAudioUnitProperty_SetRenderCallback = 23;
// AudioDeviceID of the output unit's device.
constexpr AudioUnitPropertyID kAudioOutputUnitProperty_CurrentDevice = 2000;
// UInt32 0 or 1: input on input scope element 1, output on output scope
// element 0.
constexpr AudioUnitPropertyID kAudioOutputUnitProperty_EnableIO = 2003;

// The output unit's volume, 0.0 to 1.0, global scope.
constexpr AudioUnitParameterID kHALOutputParam_Volume = 14;

constexpr OSStatus kAudio_ParamError = -50;
constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;
constexpr OSStatus kAudioUnitErr_Initialized = -10849;
constexpr OSStatus kAudioHardwareBadDeviceError = static_cast<OSStatus>(CoreAudioFourCC("!dev"));

OSStatus AudioUnitInitialize(AudioUnit inUnit);
// Clears the unit's processing state (delay lines, sample time).
OSStatus AudioUnitReset(AudioUnit inUnit, AudioUnitScope inScope, AudioUnitElement inElement);
OSStatus AudioUnitUninitialize(AudioUnit inUnit);
OSStatus AudioUnitSetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, const void* inData, UInt32 inDataSize);
// ioDataSize holds the room at outData and receives the size written.
OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, UInt32* ioDataSize);
OSStatus AudioUnitSetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue inValue,
                               UInt32 inBufferOffsetInFrames);
OSStatus AudioUnitGetParameter(AudioUnit inUnit, AudioUnitParameterID inID, AudioUnitScope inScope,
                               AudioUnitElement inElement, AudioUnitParameterValue* outValue);
// Fills ioData with inNumberFrames frames of the unit's output format.
OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags,
                         const AudioTimeStamp* inTimeStamp, UInt32 inOutputBusNumber, UInt32 inNumberFrames,
                         AudioBufferList* ioData);
// The output unit pulls its render callback on its I/O thread from start to
// stop; stop returns once no render runs.
OSStatus AudioOutputUnitStart(AudioUnit inUnit);
OSStatus AudioOutputUnitStop(AudioUnit inUnit);
