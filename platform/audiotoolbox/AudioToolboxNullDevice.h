#pragma once

#include "platform/coreaudio/CoreAudioTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// The output device the HAL output units play to: not a device of the
// hardware layer, only a format (48 kHz float stereo, interleaved, unless a
// test sets another), a slice size and a recorder of what it got. Its clock
// runs in real time (one slice per slice duration) or, for tests, by hand:
// each StepSlices lets every running unit render that many slices. It keeps
// the samples only once a test has reset it: a run of the program plays to
// it for hours, and nobody reads them there.
class AudioToolboxNullDevice {
public:
  static AudioToolboxNullDevice& GetInstance();

  AudioStreamBasicDescription GetFormat() const;
  // Takes effect for units made afterwards.
  void SetFormat(const AudioStreamBasicDescription& format);
  std::uint32_t GetSliceFrames() const;
  void SetSliceFrames(std::uint32_t frames);
  void SetManualClock(bool manual);
  // Lets each running unit render count slices and waits until they have
  // (or stopped). The slices rendered by the running units, 0 without one.
  std::size_t StepSlices(std::size_t count);
  // The samples got since the last take, interleaved, as floats after the
  // unit's volume.
  std::vector<float> TakeSamples();
  std::uint64_t GetRecordedFrames() const;
  // Waits until frames have been recorded in all (at most 60 s); false when
  // they were not.
  bool WaitForRecordedFrames(std::uint64_t frames);
  // Real-time clock, the default format and slice, nothing recorded; from
  // now on the samples are kept.
  void Reset();

  // For the output units' I/O threads.
  void Attach(const void* unit);
  void Detach(const void* unit);
  // Blocks until the unit's next slice is due; false once stop is set.
  bool WaitForSlice(const void* unit, const std::atomic<bool>& stop);
  // Records frames of the list in format, scaled by volume, and counts the
  // unit's slice as done.
  void Record(const void* unit, const AudioBufferList& list, const AudioStreamBasicDescription& format,
              std::uint32_t frames, float volume);
  // Wakes every waiting unit so it sees its stop flag.
  void WakeAll();

private:
  AudioToolboxNullDevice();

  struct UnitClock {
    std::uint64_t done = 0;
    std::chrono::steady_clock::time_point start;
  };

  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  AudioStreamBasicDescription mFormat{};
  std::uint32_t mSliceFrames = 512;
  bool mManual = false;
  std::uint64_t mGranted = 0;
  std::map<const void*, UnitClock> mUnits;
  bool mKeepsSamples = false;
  std::vector<float> mSamples;
  std::uint64_t mRecordedFrames = 0;
};
