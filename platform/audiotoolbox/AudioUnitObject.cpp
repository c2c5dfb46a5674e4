/*
 * Holds what the audio units have in common: formats, slice size, render callback, the initialised
 * state and a process-wide list of existing units. Derived units add their own checks and buffers
 * through DoInitialize and DoUninitialize, and pass on properties they don't handle themselves.
 * mMutex guards the fields of one unit, while a separate mutex guards the list. Formats and slice
 * size are fixed here while a unit is initialised, because derived units size their buffers from
 * them.
 */
#include "platform/audiotoolbox/AudioUnitObject.h"

#include "platform/audiotoolbox/AudioSampleAccess.h"

#include <algorithm>
#include <cstring>

namespace {

// Function-local statics are built on first use, so a unit created during static initialisation
// finds the mutex and the list ready.
std::mutex& RegistryMutex()
{
  static std::mutex mutex;
  return mutex;
}

// Use it with RegistryMutex held. The pointers are not owned; each unit adds and removes itself.
std::vector<AudioUnitObject*>& Registry()
{
  static std::vector<AudioUnitObject*> units;
  return units;
}

// Stereo float at 48 kHz, interleaved: what a unit starts with.
AudioStreamBasicDescription DefaultFormat()
{
  // Two channels of 32 bits make 8 bytes a frame, and with one frame per packet also 8 bytes a
  // packet.
  return AudioStreamBasicDescription{48000.0, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
                                     8, 1, 8, 2, 32, 0};
}

} // namespace

AudioUnitObject::AudioUnitObject(OSType subType)
    : mInputFormat(DefaultFormat()), mOutputFormat(DefaultFormat()), mSubType(subType)
{
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().push_back(this);
}

AudioUnitObject::~AudioUnitObject()
{
  Unlist();
}

// Calling it again finds nothing to remove, so the destructor can run it even after an earlier
// call.
void AudioUnitObject::Unlist()
{
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto& units = Registry();
  units.erase(std::remove(units.begin(), units.end(), this), units.end());
}

// Compares addresses without touching the unit, so it can be asked about a pointer whose unit is
// gone. A newer unit at the same address answers true as well.
bool AudioUnitObject::IsLive(const AudioUnitObject* unit)
{
  std::lock_guard<std::mutex> lock(RegistryMutex());
  const auto& units = Registry();
  return unit && std::find(units.begin(), units.end(), unit) != units.end();
}

// Returns a copy, so the caller can walk it without the lock, but a unit in it may be destroyed in
// the meantime.
std::vector<AudioUnitObject*> AudioUnitObject::GetLiveUnits()
{
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return Registry();
}

// A second call is an error, not a no-op. DoInitialize runs with mMutex held, so an override must
// read the fields directly: the mutex is not recursive and the getters lock it.
OSStatus AudioUnitObject::Initialize()
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (mInitialized)
    return kAudioUnitErr_Initialized;
  const OSStatus status = DoInitialize();
  // After a failure the unit stays uninitialised, so its formats can be corrected and the call
  // repeated.
  if (status == 0)
    mInitialized = true;
  return status;
}

// Succeeds on a unit that isn't initialised too, without running the hook.
OSStatus AudioUnitObject::Uninitialize()
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (mInitialized)
    DoUninitialize();
  mInitialized = false;
  return 0;
}

bool AudioUnitObject::IsInitialized() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mInitialized;
}

OSStatus AudioUnitObject::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      const void* data, UInt32 size)
{
  if (!data)
    return kAudio_ParamError;
  std::lock_guard<std::mutex> lock(mMutex);
  switch (id) {
  case kAudioUnitProperty_StreamFormat: {
    if (size != sizeof(AudioStreamBasicDescription))
      return kAudio_ParamError;
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
      return kAudioUnitErr_InvalidScope;
    if (element != 0)
      return kAudioUnitErr_InvalidElement;
    if (mInitialized)
      return kAudioUnitErr_Initialized;
    AudioStreamBasicDescription format;
    // Copied bytewise, because the caller's untyped pointer need not be aligned for the struct.
    std::memcpy(&format, data, sizeof(format));
    if (!AudioSampleAccessIsSupported(format))
      return kAudioUnitErr_FormatNotSupported;
    (scope == kAudioUnitScope_Input ? mInputFormat : mOutputFormat) = format;
    return 0;
  }
  case kAudioUnitProperty_MaximumFramesPerSlice: {
    if (size != sizeof(UInt32))
      return kAudio_ParamError;
    UInt32 frames;
    std::memcpy(&frames, data, sizeof(frames));
    if (frames == 0)
      return kAudioUnitErr_InvalidPropertyValue;
    // The converter handles this case itself and rebuilds its buffers; other units have to be
    // uninitialised first.
    if (mInitialized)
      return kAudioUnitErr_Initialized;
    mMaximumFramesPerSlice = frames;
    return 0;
  }
  case kAudioUnitProperty_SetRenderCallback: {
    if (size != sizeof(AURenderCallbackStruct))
      return kAudio_ParamError;
    // Allowed while initialised. The renders copy the callback under mMutex, so one already under
    // way finishes with the old callback and a later one uses the new.
    std::memcpy(&mRenderCallback, data, sizeof(mRenderCallback));
    return 0;
  }
  default:
    return kAudioUnitErr_InvalidProperty;
  }
}

// On entry size is the room at data, on return the bytes written. It is left alone on an error.
OSStatus AudioUnitObject::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      void* data, UInt32* size)
{
  if (!data || !size)
    return kAudio_ParamError;
  std::lock_guard<std::mutex> lock(mMutex);
  switch (id) {
  case kAudioUnitProperty_StreamFormat:
    if (*size < sizeof(AudioStreamBasicDescription))
      return kAudio_ParamError;
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
      return kAudioUnitErr_InvalidScope;
    if (element != 0)
      return kAudioUnitErr_InvalidElement;
    std::memcpy(data, scope == kAudioUnitScope_Input ? &mInputFormat : &mOutputFormat,
                sizeof(AudioStreamBasicDescription));
    *size = sizeof(AudioStreamBasicDescription);
    return 0;
  case kAudioUnitProperty_Latency: {
    if (*size < sizeof(double))
      return kAudio_ParamError;
    // Units add no delay unless they override this, as the gain effect does.
    const double none = 0.0;
    std::memcpy(data, &none, sizeof(double));
    *size = sizeof(double);
    return 0;
  }
  case kAudioUnitProperty_MaximumFramesPerSlice:
    if (*size < sizeof(UInt32))
      return kAudio_ParamError;
    std::memcpy(data, &mMaximumFramesPerSlice, sizeof(UInt32));
    *size = sizeof(UInt32);
    return 0;
  default:
    return kAudioUnitErr_InvalidProperty;
  }
}

OSStatus AudioUnitObject::SetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                       AudioUnitParameterValue)
{
  // The base has no parameters, so each id is unknown; units that have some override both calls.
  return kAudioUnitErr_InvalidParameter;
}

OSStatus AudioUnitObject::GetParameter(AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                       AudioUnitParameterValue*)
{
  return kAudioUnitErr_InvalidParameter;
}

OSStatus AudioUnitObject::Reset(AudioUnitScope scope, AudioUnitElement)
{
  // There is nothing to clear at this level; the call just checks the scope.
  return scope == kAudioUnitScope_Global ? 0 : kAudioUnitErr_InvalidScope;
}

OSStatus AudioUnitObject::Start()
{
  // For units without an I/O thread: they are rendered by their caller and can be neither started
  // nor stopped.
  return kAudioUnitErr_InvalidProperty;
}

OSStatus AudioUnitObject::Stop()
{
  return kAudioUnitErr_InvalidProperty;
}

// Like the getters below, returns a copy taken under mMutex, so it must not be called with that
// mutex held.
AudioStreamBasicDescription AudioUnitObject::GetInputFormat() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mInputFormat;
}

AudioStreamBasicDescription AudioUnitObject::GetOutputFormat() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mOutputFormat;
}

UInt32 AudioUnitObject::GetMaximumFramesPerSlice() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mMaximumFramesPerSlice;
}

AURenderCallbackStruct AudioUnitObject::GetRenderCallback() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mRenderCallback;
}
