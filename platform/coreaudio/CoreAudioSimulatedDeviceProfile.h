#pragma once

#include "platform/coreaudio/AudioHardware.h"

#include <set>
#include <string>

// One simulated audio device: its ID, texts, streams per direction, the
// transport type and the terminal type of its streams. Each listed selector
// fails when read.
struct CoreAudioSimulatedDeviceProfile {
  AudioObjectID id = 0;
  std::string uid;
  std::string name;
  UInt32 inputStreams = 0;
  UInt32 outputStreams = 0;
  UInt32 transportType = kAudioDeviceTransportTypeBuiltIn;
  UInt32 terminalType = 0;
  std::set<AudioObjectPropertySelector> failingSelectors;
};
