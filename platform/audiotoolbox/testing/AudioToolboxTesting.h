#pragma once

#include "platform/audiotoolbox/AudioToolboxCall.h"
#include "platform/audiotoolbox/AudioUnit.h"
#include "platform/audiotoolbox/AudioUnitGainEffect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Test controls of the AudioToolbox stand-in: failures per call, the live
// units and the null output device with its clock and recorder.
class AudioToolboxTesting {
public:
  static constexpr UInt32 kAnyProperty = 0xFFFFFFFFu;

  // Fails calls of that kind (for the property calls: of that property or
  // any) with status, count times or, for count < 0, until cleared. A failed
  // AudioComponentFindNext answers no component.
  static void FailCall(AudioToolboxCall call, OSStatus status, UInt32 property = kAnyProperty, int count = -1);
  // Clears the failures, resets the null device (real-time clock, 48 kHz
  // float stereo, 512-frame slices, nothing recorded).
  static void Reset();

  // Registers a gain effect unit (AudioUnitGainEffect.h) under the
  // description, found by AudioComponentFindNext from then on.
  using GainEffectSettings = AudioUnitGainEffect::Settings;
  static AudioComponent RegisterGainEffect(const AudioComponentDescription& description, const char* name,
                                           const GainEffectSettings& settings);
  // Components registered by tests are not found any more.
  static void HideRegisteredComponents();
  // Resets and renders of a live gain effect; -1 for another unit.
  static int GetResetCount(AudioUnit unit);
  static int GetRenderCount(AudioUnit unit);
  // A live HAL output unit's next slice starts frames later; false for
  // another unit.
  static bool JumpOutputSampleTime(AudioUnit unit, std::int64_t frames);
  // Called on an output unit's I/O thread right before and after each
  // render callback; null to stop.
  static void SetRenderProbe(void (*begin)(), void (*end)());

  static std::vector<AudioUnit> GetLiveUnits();
  // The live units of that subtype ('ahal' or 'conv'), in the order made.
  static std::vector<AudioUnit> GetLiveUnits(OSType subType);

  struct OutputUnitState {
    bool initialized = false;
    bool running = false;
    AudioDeviceID currentDevice = 0;
    float volume = 0.0f;
    UInt32 outputEnabled = 0;
    UInt32 inputEnabled = 0;
    AudioStreamBasicDescription inputFormat{};
  };
  // False when the unit is not a live HAL output unit.
  static bool GetOutputUnitState(AudioUnit unit, OutputUnitState* state);
  struct ConverterState {
    bool initialized = false;
    UInt32 maximumFramesPerSlice = 0;
    AudioStreamBasicDescription inputFormat{};
    AudioStreamBasicDescription outputFormat{};
  };
  static bool GetConverterState(AudioUnit unit, ConverterState* state);

  static void SetNullDeviceFormat(const AudioStreamBasicDescription& format);
  static AudioStreamBasicDescription GetNullDeviceFormat();
  static void SetNullDeviceSliceFrames(UInt32 frames);
  static void UseManualClock(bool manual);
  // Manual clock: every running output unit renders count slices; returns
  // once they have, with the slices rendered (0 when no unit runs).
  static std::size_t StepSlices(std::size_t count);
  // Interleaved floats in the device's channel count, as played.
  static std::vector<float> TakeRecordedSamples();
  static std::uint64_t GetRecordedFrames();
  static bool WaitForRecordedFrames(std::uint64_t frames);
};
