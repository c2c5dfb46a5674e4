#pragma once

#include "platform/audiotoolbox/AudioUnit.h"

#include <cstdint>
#include <mutex>
#include <vector>

// An AudioUnit instance: the properties every unit answers (stream formats
// on input and output scope, element 0; the maximum frames per slice; the
// render callback on any scope) and the initialised state. Kinds add their
// own properties and their rendering. Live instances are listed so tests
// can find them and calls on a disposed one are refused.
class AudioUnitObject {
public:
  explicit AudioUnitObject(OSType subType);
  virtual ~AudioUnitObject();
  AudioUnitObject(const AudioUnitObject&) = delete;
  AudioUnitObject& operator=(const AudioUnitObject&) = delete;

  OSType GetSubType() const { return mSubType; }

  // Checks the formats; kAudioUnitErr_Initialized when already initialised.
  OSStatus Initialize();
  OSStatus Uninitialize();
  bool IsInitialized() const;

  virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                               const void* data, UInt32 size);
  virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                               UInt32* size);
  virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                AudioUnitParameterValue value);
  virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                AudioUnitParameterValue* value);
  virtual OSStatus Render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus,
                          UInt32 frames, AudioBufferList* data) = 0;
  // Clears processing state; nothing to clear here.
  virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
  // Output units only: kAudioUnitErr_InvalidProperty for the others.
  virtual OSStatus Start();
  virtual OSStatus Stop();

  AudioStreamBasicDescription GetInputFormat() const;
  AudioStreamBasicDescription GetOutputFormat() const;
  UInt32 GetMaximumFramesPerSlice() const;
  AURenderCallbackStruct GetRenderCallback() const;

  // Whether the pointer is a live unit; the instances in the order made.
  static bool IsLive(const AudioUnitObject* unit);
  static std::vector<AudioUnitObject*> GetLiveUnits();
  // Must be called before the destructor, by whoever disposes of the unit.
  void Unlist();

protected:
  // Called with the mutex held: kinds check their formats, prepare their
  // rendering, and clean up again.
  virtual OSStatus DoInitialize() = 0;
  virtual void DoUninitialize() {}

  mutable std::mutex mMutex;
  bool mInitialized = false;
  AudioStreamBasicDescription mInputFormat{};
  AudioStreamBasicDescription mOutputFormat{};
  UInt32 mMaximumFramesPerSlice = 1156;
  AURenderCallbackStruct mRenderCallback{nullptr, nullptr};

private:
  const OSType mSubType;
};
