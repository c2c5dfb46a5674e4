/*
 * Holds the failures to be injected and hands them out, one matching entry per call, under one
 * mutex.
 */
#include "platform/audiotoolbox/AudioToolboxFailureTable.h"

AudioToolboxFailureTable& AudioToolboxFailureTable::GetInstance()
{
  static AudioToolboxFailureTable table;
  return table;
}

void AudioToolboxFailureTable::Add(AudioToolboxCall call, OSStatus status, UInt32 property, int count)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mEntries.push_back(Entry{call, status, property, count});
}

void AudioToolboxFailureTable::Clear()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mEntries.clear();
}

OSStatus AudioToolboxFailureTable::Take(AudioToolboxCall call, UInt32 property)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // Entries are tried in the order they were added, so of two that match, the older is used up
  // first. A call without a property ID matches only entries for any property.
  for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
    if (it->call != call || (it->property != kAnyProperty && it->property != property))
      continue;
    // Read before the erase below, which invalidates the iterator. With count 2 the first call
    // leaves 1 and the second removes the entry; a negative count is left alone.
    const OSStatus status = it->status;
    if (it->count > 0 && --it->count == 0)
      mEntries.erase(it);
    return status;
  }
  return 0;
}
