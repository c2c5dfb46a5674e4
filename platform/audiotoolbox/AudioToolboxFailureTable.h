#pragma once

#include "platform/audiotoolbox/AudioToolboxCall.h"
#include "platform/coreaudio/AudioHardware.h"

#include <cstdint>
#include <mutex>
#include <vector>

// Failures tests asked for: each entry fails calls of one kind (of one
// property ID, or any) with a status, a number of times or for ever.
class AudioToolboxFailureTable {
public:
  static constexpr UInt32 kAnyProperty = 0xFFFFFFFFu;

  static AudioToolboxFailureTable& GetInstance();

  // count < 0: every call until cleared.
  void Add(AudioToolboxCall call, OSStatus status, UInt32 property, int count);
  void Clear();
  // The status the call must fail with, 0 when it goes ahead; uses up one
  // count of the entry that matched.
  OSStatus Take(AudioToolboxCall call, UInt32 property = kAnyProperty);

private:
  struct Entry {
    AudioToolboxCall call;
    OSStatus status;
    UInt32 property;
    int count;
  };

  std::mutex mMutex;
  std::vector<Entry> mEntries;
};
