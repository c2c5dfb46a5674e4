/*
 * Gives tests one set of static calls that set up, drive and inspect the units, passing each on to
 * the object that holds the state: the failure table, the null device, the component registry or a
 * unit. Calls that take a unit first check that it is live and then that it has the expected
 * class, and report a mismatch through their return value. A typical test resets, registers or
 * makes units, steps or waits for the device, and then reads samples and states.
 */
#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"

#include "platform/audiotoolbox/AudioComponentRegistry.h"
#include "platform/audiotoolbox/AudioToolboxFailureTable.h"
#include "platform/audiotoolbox/AudioToolboxNullDevice.h"
#include "platform/audiotoolbox/AudioUnitFormatConverter.h"
#include "platform/audiotoolbox/AudioUnitHALOutput.h"

void AudioToolboxTesting::FailCall(AudioToolboxCall call, OSStatus status, UInt32 property, int count)
{
  AudioToolboxFailureTable::GetInstance().Add(call, status, property, count);
}

void AudioToolboxTesting::Reset()
{
  // Clears pending failures and the device's recording and settings. Registered components stay
  // visible until HideRegisteredComponents is called, and a render probe stays set.
  AudioToolboxFailureTable::GetInstance().Clear();
  AudioToolboxNullDevice::GetInstance().Reset();
}

AudioComponent AudioToolboxTesting::RegisterGainEffect(const AudioComponentDescription& description, const char* name,
                                                       const GainEffectSettings& settings)
{
  const OSType subType = description.componentSubType;
  // The factory runs later, after the arguments may be gone, so it captures the subtype and the
  // settings by value. Every unit it makes starts from the same settings. A null name becomes an
  // empty one, as a std::string cannot be built from null.
  return AudioComponentRegistry::GetInstance().Register(
      description, name ? name : "", [subType, settings] {
        return static_cast<AudioUnitObject*>(new AudioUnitGainEffect(subType, settings));
      });
}

void AudioToolboxTesting::HideRegisteredComponents()
{
  AudioComponentRegistry::GetInstance().HideRegistered();
}

int AudioToolboxTesting::GetResetCount(AudioUnit unit)
{
  // IsLive has to come first, because dynamic_cast reads the object and must not be given a
  // disposed one. The -1 below tells a unit of another kind from an effect whose count is still 0.
  auto* effect = AudioUnitObject::IsLive(unit) ? dynamic_cast<AudioUnitGainEffect*>(unit) : nullptr;
  return effect ? effect->GetResetCount() : -1;
}

int AudioToolboxTesting::GetRenderCount(AudioUnit unit)
{
  auto* effect = AudioUnitObject::IsLive(unit) ? dynamic_cast<AudioUnitGainEffect*>(unit) : nullptr;
  return effect ? effect->GetRenderCount() : -1;
}

bool AudioToolboxTesting::JumpOutputSampleTime(AudioUnit unit, std::int64_t frames)
{
  auto* output = AudioUnitObject::IsLive(unit) ? dynamic_cast<AudioUnitHALOutput*>(unit) : nullptr;
  if (!output)
    return false;
  // Reached only for a live HAL output unit; for anything else the call returns false and changes
  // nothing.
  output->JumpSampleTime(frames);
  return true;
}

void AudioToolboxTesting::SetRenderProbe(void (*begin)(), void (*end)())
{
  // Set on the class, not on one unit, so it takes no unit argument.
  AudioUnitHALOutput::SetRenderProbe(begin, end);
}

std::vector<AudioUnit> AudioToolboxTesting::GetLiveUnits()
{
  return AudioUnitObject::GetLiveUnits();
}

std::vector<AudioUnit> AudioToolboxTesting::GetLiveUnits(OSType subType)
{
  // Keeps the order of the full list. The pointers do not keep the units alive, so one disposed of
  // later leaves a stale entry here.
  std::vector<AudioUnit> units;
  for (AudioUnit unit : AudioUnitObject::GetLiveUnits())
    if (unit->GetSubType() == subType)
      units.push_back(unit);
  return units;
}

bool AudioToolboxTesting::GetOutputUnitState(AudioUnit unit, OutputUnitState* state)
{
  auto* output = AudioUnitObject::IsLive(unit) ? dynamic_cast<AudioUnitHALOutput*>(unit) : nullptr;
  // Checked before the first field is written, so on false the caller's struct is as it was.
  if (!output || !state)
    return false;
  state->initialized = output->IsInitialized();
  state->running = output->IsRunning();
  state->currentDevice = output->GetCurrentDevice();
  state->volume = output->GetVolume();
  state->outputEnabled = output->GetOutputEnabled();
  state->inputEnabled = output->GetInputEnabled();
  state->inputFormat = output->GetInputFormat();
  return true;
}

bool AudioToolboxTesting::GetConverterState(AudioUnit unit, ConverterState* state)
{
  // An output unit or an effect fails the cast and gives false, just like a unit that is no longer
  // live.
  auto* converter = AudioUnitObject::IsLive(unit) ? dynamic_cast<AudioUnitFormatConverter*>(unit) : nullptr;
  if (!converter || !state)
    return false;
  state->initialized = converter->IsInitialized();
  state->maximumFramesPerSlice = converter->GetMaximumFramesPerSlice();
  state->inputFormat = converter->GetInputFormat();
  state->outputFormat = converter->GetOutputFormat();
  return true;
}

void AudioToolboxTesting::SetNullDeviceFormat(const AudioStreamBasicDescription& format)
{
  // The format's sample rate also paces the real-time clock, so units already running feel the
  // change there.
  AudioToolboxNullDevice::GetInstance().SetFormat(format);
}

AudioStreamBasicDescription AudioToolboxTesting::GetNullDeviceFormat()
{
  return AudioToolboxNullDevice::GetInstance().GetFormat();
}

void AudioToolboxTesting::SetNullDeviceSliceFrames(UInt32 frames)
{
  AudioToolboxNullDevice::GetInstance().SetSliceFrames(frames);
}

void AudioToolboxTesting::UseManualClock(bool manual)
{
  AudioToolboxNullDevice::GetInstance().SetManualClock(manual);
}

std::size_t AudioToolboxTesting::StepSlices(std::size_t count)
{
  // Needs UseManualClock(true) and a running unit; otherwise it returns 0 at once. It blocks until
  // the units have rendered, so the samples can be taken right afterwards.
  return AudioToolboxNullDevice::GetInstance().StepSlices(count);
}

std::vector<float> AudioToolboxTesting::TakeRecordedSamples()
{
  return AudioToolboxNullDevice::GetInstance().TakeSamples();
}

std::uint64_t AudioToolboxTesting::GetRecordedFrames()
{
  return AudioToolboxNullDevice::GetInstance().GetRecordedFrames();
}

bool AudioToolboxTesting::WaitForRecordedFrames(std::uint64_t frames)
{
  return AudioToolboxNullDevice::GetInstance().WaitForRecordedFrames(frames);
}
