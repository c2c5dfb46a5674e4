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

// The PCI vendor ID of the maker's capture cards.
static constexpr uint16_t kKTAVMakerPCIVendorID = 0x1cd7;
// A second vendor ID under which some of the maker's USB devices enumerate.
static constexpr uint16_t kKTAVPartnerUSBVendorID = 0x1164;
