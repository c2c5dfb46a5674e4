#pragma once

// Shared constants, eighth group: the model names of the capture devices,
// matched against device names to pick model-specific behaviour.

#include "engine/core/KTAVConstantsFileNames.h"

#include <cstdint>

static const std::string kKTAVDeviceModelOspreyPro = "Osprey Pro";
static const std::string kKTAVDeviceModelOspreySPlus = "Osprey S+";
static const std::string kKTAVDeviceModelCalixSPlus = "Calix S+";

// The USB vendor ID under which the maker's capture devices enumerate.
static constexpr uint16_t kKTAVMakerUSBVendorID = 0x3b7c;
