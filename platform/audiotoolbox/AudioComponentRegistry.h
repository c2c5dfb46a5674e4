#pragma once

#include "platform/audiotoolbox/AudioComponent.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>

// A kind of unit the stand-in can make.
class AudioComponentObject {
public:
  AudioComponentDescription description;
  std::string name;
  std::function<AudioUnitObject*()> make;
};

// The components, built-in ones first, then those tests registered, in the
// order of registration. Components are never removed while the process
// runs, so their addresses stay valid; tests may hide their own again.
class AudioComponentRegistry {
public:
  static AudioComponentRegistry& GetInstance();

  AudioComponent FindNext(AudioComponent after, const AudioComponentDescription& wanted);
  bool Contains(AudioComponent component);
  AudioComponent Register(const AudioComponentDescription& description, const std::string& name,
                          std::function<AudioUnitObject*()> make);
  // Hidden components are not found any more; instances stay usable.
  void HideRegistered();

private:
  AudioComponentRegistry();

  std::mutex mMutex;
  std::deque<AudioComponentObject> mComponents;
  std::deque<bool> mVisible;
  std::size_t mBuiltIn = 0;
};
