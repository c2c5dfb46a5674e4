#pragma once

#include "engine/manager/KTAVSourceDescriptor.h"

#include <vector>

// The file player source (source type 12), which plays a recorded file into
// a playback pipeline. So far only its entry of the engine's source list.
class KTAVSourceFilePlayer {
public:
    // One entry: "File Player", source type 12, usage 1, no device path.
    static std::vector<KTAVSourceDescriptor> GetAvailableSources();
};
