/*
 * Keeps the kinds of unit that can be looked up and made, each with a description, a name and a
 * factory. mComponents and mVisible run in parallel by index, and mMutex guards both once the
 * constructor has filled them. A handle is the address of its entry, so lookups compare addresses,
 * and a search goes on from the handle it found last.
 */
#include "platform/audiotoolbox/AudioComponentRegistry.h"

#include "platform/audiotoolbox/AudioUnitFormatConverter.h"
#include "platform/audiotoolbox/AudioUnitHALOutput.h"

namespace {

// Zero is a wildcard on the wanted side only: wanted 0 matches anything, but wanted 5 does not
// match an actual 0.
bool Matches(OSType wanted, OSType actual)
{
  return wanted == 0 || wanted == actual;
}

} // namespace

AudioComponentRegistry& AudioComponentRegistry::GetInstance()
{
  static AudioComponentRegistry registry;
  return registry;
}

AudioComponentRegistry::AudioComponentRegistry()
{
  mComponents.push_back({{kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple, 2, 0},
                         "Apple: AUHAL",
                         [] { return static_cast<AudioUnitObject*>(new AudioUnitHALOutput()); }});
  mComponents.push_back(
      {{kAudioUnitType_FormatConverter, kAudioUnitSubType_AUConverter, kAudioUnitManufacturer_Apple, 0, 0},
       "Apple: AUConverter",
       [] { return static_cast<AudioUnitObject*>(new AudioUnitFormatConverter()); }});
  // Has to follow the pushes above: the size, 2 here, gives one flag per entry and marks where the
  // entries that HideRegistered may hide begin.
  mVisible.assign(mComponents.size(), true);
  mBuiltIn = mComponents.size();
}

AudioComponent AudioComponentRegistry::FindNext(AudioComponent after, const AudioComponentDescription& wanted)
{
  std::lock_guard<std::mutex> lock(mMutex);
  std::size_t index = 0;
  if (after) {
    // Visibility is not checked here, so a search can still go on from a component hidden in the
    // meantime. An unknown handle ends the search.
    while (index < mComponents.size() && &mComponents[index] != after)
      ++index;
    if (index == mComponents.size())
      return nullptr;
    ++index;
  }
  for (; index < mComponents.size(); ++index) {
    const AudioComponentDescription& d = mComponents[index].description;
    if (mVisible[index] && Matches(wanted.componentType, d.componentType) &&
        Matches(wanted.componentSubType, d.componentSubType) &&
        Matches(wanted.componentManufacturer, d.componentManufacturer))
      return &mComponents[index];
  }
  return nullptr;
}

bool AudioComponentRegistry::Contains(AudioComponent component)
{
  std::lock_guard<std::mutex> lock(mMutex);
  for (const AudioComponentObject& c : mComponents)
    if (&c == component)
      return true;
  return false;
}

AudioComponent AudioComponentRegistry::Register(const AudioComponentDescription& description, const std::string& name,
                                                std::function<AudioUnitObject*()> make)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // A deque leaves its elements in place when it grows at the end; a vector could move them and
  // break the handles already given out.
  mComponents.push_back({description, name, std::move(make)});
  mVisible.push_back(true);
  return &mComponents.back();
}

void AudioComponentRegistry::HideRegistered()
{
  std::lock_guard<std::mutex> lock(mMutex);
  for (std::size_t i = mBuiltIn; i < mVisible.size(); ++i)
    mVisible[i] = false;
}
