#pragma once

// The bus vendor IDs under which the maker's devices enumerate.

#include <cstdint>

// The USB vendor ID of the maker's capture devices.
static constexpr uint16_t kKTAVMakerUSBVendorID = 0x3b7c;
// The PCI vendor ID of the maker's capture cards.
static constexpr uint16_t kKTAVMakerPCIVendorID = 0x1cd7;
// A second vendor ID under which some of the maker's USB devices enumerate.
static constexpr uint16_t kKTAVPartnerUSBVendorID = 0x1164;
