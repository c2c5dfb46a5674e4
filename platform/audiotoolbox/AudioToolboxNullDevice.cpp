/*
 * Paces the threads of the attached units and records what they render. A unit is attached, then
 * repeats WaitForSlice, a render and Record, and is detached at the end. Each unit has a count of
 * slices done, which is compared with elapsed time or, under the manual clock, with mGranted. One
 * mutex guards all the state, and one condition variable serves units waiting for a slice as well
 * as callers waiting for progress, so changes wake everyone and each waiter tests its own
 * condition again.
 */
#include "platform/audiotoolbox/AudioToolboxNullDevice.h"

#include "platform/audiotoolbox/AudioSampleAccess.h"

#include <algorithm>
#include <utility>

namespace {

AudioStreamBasicDescription DefaultDeviceFormat()
{
  return AudioStreamBasicDescription{48000.0, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
                                     8, 1, 8, 2, 32, 0};
}

// What the recorder keeps at most, in seconds; older samples go first.
constexpr double kRecorderSeconds = 120.0;

} // namespace

AudioToolboxNullDevice& AudioToolboxNullDevice::GetInstance()
{
  static AudioToolboxNullDevice device;
  return device;
}

AudioToolboxNullDevice::AudioToolboxNullDevice() : mFormat(DefaultDeviceFormat()) {}

AudioStreamBasicDescription AudioToolboxNullDevice::GetFormat() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mFormat;
}

void AudioToolboxNullDevice::SetFormat(const AudioStreamBasicDescription& format)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mFormat = format;
}

std::uint32_t AudioToolboxNullDevice::GetSliceFrames() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mSliceFrames;
}

void AudioToolboxNullDevice::SetSliceFrames(std::uint32_t frames)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // At least one frame, because a slice of zero frames would last no time and each one would be
  // due at once.
  mSliceFrames = std::max<std::uint32_t>(1, frames);
}

void AudioToolboxNullDevice::SetManualClock(bool manual)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mManual = manual;
  // Running units go on from now under the new clock.
  const auto now = std::chrono::steady_clock::now();
  for (auto& [unit, clock] : mUnits) {
    clock.start = now;
    // Under the manual clock a unit starts level with mGranted, so earlier grants are not owed to
    // it: with 5 granted and done at 5, StepSlices(3) raises the target to 8 and the unit renders
    // 3.
    clock.done = manual ? mGranted : 0;
  }
  mChanged.notify_all();
}

std::size_t AudioToolboxNullDevice::StepSlices(std::size_t count)
{
  std::unique_lock<std::mutex> lock(mMutex);
  if (!mManual || mUnits.empty())
    return 0;
  mGranted += count;
  mChanged.notify_all();
  const std::uint64_t target = mGranted;
  // The wait releases the mutex, so units can render and detach meanwhile. A detached unit drops
  // out of the check, and with no unit left the condition holds, so a stopping unit does not block
  // the caller.
  mChanged.wait(lock, [&] {
    return std::all_of(mUnits.begin(), mUnits.end(), [&](const auto& entry) { return entry.second.done >= target; });
  });
  return mUnits.empty() ? 0 : count;
}

std::vector<float> AudioToolboxNullDevice::TakeSamples()
{
  std::lock_guard<std::mutex> lock(mMutex);
  // Empties the sample store but leaves mRecordedFrames, which goes on counting across takes.
  return std::exchange(mSamples, {});
}

std::uint64_t AudioToolboxNullDevice::GetRecordedFrames() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mRecordedFrames;
}

bool AudioToolboxNullDevice::WaitForRecordedFrames(std::uint64_t frames)
{
  std::unique_lock<std::mutex> lock(mMutex);
  // Compares with the total since the last Reset, not since this call, so it returns at once if
  // that many frames are already in.
  return mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mRecordedFrames >= frames; });
}

void AudioToolboxNullDevice::Reset()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mFormat = DefaultDeviceFormat();
  mSliceFrames = 512;
  mManual = false;
  mKeepsSamples = true;
  mSamples.clear();
  mRecordedFrames = 0;
  const auto now = std::chrono::steady_clock::now();
  // Units that are still attached start afresh too. mGranted keeps its value, as SetManualClock
  // and Attach line the clocks up with it again.
  for (auto& [unit, clock] : mUnits) {
    clock.start = now;
    clock.done = 0;
  }
  mChanged.notify_all();
}

void AudioToolboxNullDevice::Attach(const void* unit)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mUnits[unit] = UnitClock{mManual ? mGranted : 0, std::chrono::steady_clock::now()};
}

void AudioToolboxNullDevice::Detach(const void* unit)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mUnits.erase(unit);
  // StepSlices may be waiting for this very unit to finish its slices, so it has to look again.
  mChanged.notify_all();
}

bool AudioToolboxNullDevice::WaitForSlice(const void* unit, const std::atomic<bool>& stop)
{
  std::unique_lock<std::mutex> lock(mMutex);
  for (;;) {
    if (stop.load(std::memory_order_acquire))
      return false;
    // Looked up anew on each pass, because the unit may have been detached while the wait had
    // released the mutex.
    auto it = mUnits.find(unit);
    if (it == mUnits.end())
      return false;
    if (mManual) {
      if (it->second.done < mGranted)
        return true;
      mChanged.wait(lock);
      continue;
    }
    const double sliceSeconds = mSliceFrames / mFormat.mSampleRate;
    // Counted from the start rather than from the last slice, so lateness does not add up. With
    // 512 frames at 48 kHz a slice lasts about 10.67 ms, and after 3 slices the next is due 32 ms
    // after the start. Slice size and rate are read on each pass, so changing them moves the due
    // time of running units.
    const auto due = it->second.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            std::chrono::duration<double>(sliceSeconds * it->second.done));
    if (std::chrono::steady_clock::now() >= due)
      return true;
    mChanged.wait_until(lock, due);
  }
}

void AudioToolboxNullDevice::Record(const void* unit, const AudioBufferList& list,
                                    const AudioStreamBasicDescription& format, std::uint32_t frames, float volume)
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (mKeepsSamples) {
    const std::uint32_t channels = format.mChannelsPerFrame;
    // At 48 kHz stereo this is 120 * 48000 * 2 = 11,520,000 floats. Going over it drops the older
    // half in one go, since erasing at the front moves all the rest and would be slow on every
    // slice.
    const std::size_t limit = static_cast<std::size_t>(kRecorderSeconds * format.mSampleRate) * channels;
    if (mSamples.size() + static_cast<std::size_t>(frames) * channels > limit && !mSamples.empty())
      mSamples.erase(mSamples.begin(), mSamples.begin() + static_cast<std::ptrdiff_t>(mSamples.size() / 2));
    for (std::uint32_t frame = 0; frame < frames; ++frame)
      for (std::uint32_t channel = 0; channel < channels; ++channel)
        mSamples.push_back(AudioSampleAccessRead(list, format, frame, channel) * volume);
  }
  // Counted even when the samples are not kept, so waiting for frames works without a Reset.
  mRecordedFrames += frames;
  // Looked up with find so that a slice arriving after Detach does not create the unit's entry
  // again.
  auto it = mUnits.find(unit);
  if (it != mUnits.end())
    ++it->second.done;
  mChanged.notify_all();
}

void AudioToolboxNullDevice::WakeAll()
{
  // The caller sets the stop flag first. Taking the mutex keeps the wake-up from falling between a
  // unit's check of the flag and its wait, where it would be lost.
  std::lock_guard<std::mutex> lock(mMutex);
  mChanged.notify_all();
}
