#pragma once

#include "platform/audiotoolbox/AudioUnitObject.h"

#include <atomic>
#include <thread>

// The HAL output unit: from start to stop its I/O thread pulls the render
// callback for one slice of the null device at a time, in the device's
// format (which its input scope must have), and hands the slice, scaled by
// the volume parameter, to the device. A render that fails plays silence.
// Its current device is 0 (the null device) until set to a device of the
// hardware layer; whichever is set, the sound goes to the null device.
class AudioUnitHALOutput : public AudioUnitObject {
public:
  AudioUnitHALOutput();
  ~AudioUnitHALOutput() override;

  OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                       UInt32 size) override;
  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                       UInt32* size) override;
  OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value) override;
  OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue* value) override;
  OSStatus Render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, UInt32 bus, UInt32 frames,
                  AudioBufferList* data) override;
  OSStatus Start() override;
  OSStatus Stop() override;

  bool IsRunning() const;
  AudioDeviceID GetCurrentDevice() const;
  float GetVolume() const;
  UInt32 GetOutputEnabled() const;
  UInt32 GetInputEnabled() const;
  // The next slice's sample time is moved on by frames (a device that skips).
  void JumpSampleTime(std::int64_t frames) { mPendingJump.fetch_add(frames); }
  // Called on the I/O thread right before and after each render callback.
  static void SetRenderProbe(void (*begin)(), void (*end)());

protected:
  OSStatus DoInitialize() override;

private:
  void RunIO();

  AudioDeviceID mCurrentDevice = 0;
  UInt32 mEnableOutput = 1;
  UInt32 mEnableInput = 0;
  float mVolume = 1.0f;
  std::thread mThread;
  std::atomic<bool> mStopRequested{false};
  std::atomic<std::int64_t> mPendingJump{0};
  // Serialises Start and Stop.
  mutable std::mutex mRunMutex;
};
