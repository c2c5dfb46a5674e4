#pragma once

// Shared constants, eighth group: the model names of the capture devices,
// matched against device names to pick model-specific behaviour.

#include "engine/core/KTAVConstantsFileNames.h"

static const std::string kKTAVDeviceModelOspreyPro = "Osprey Pro";
static const std::string kKTAVDeviceModelOspreySPlus = "Osprey S+";
static const std::string kKTAVDeviceModelCalixSPlus = "Calix S+";

