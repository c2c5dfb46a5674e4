#pragma once

// Shared constants, fifth group: the pin read-outs that every unit offers.

#include "engine/core/KTAVConstantsFileNames.h"

static const std::string kKTAVPropPinInput0FramerateFps = "Pin Input 0 Framerate (fps)";
static const std::string kKTAVPropPinOutput0ConnectedTo = "Pin Output 0 Connected to";
static const std::string kKTAVPropPinOutput1ConnectedTo = "Pin Output 1 Connected to";
static const std::string kKTAVPropPinOutput2ConnectedTo = "Pin Output 2 Connected to";
