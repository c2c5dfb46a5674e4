#pragma once

#include <cstdint>

// The maker of the processor an adapter names.
enum CAbstractGPUManufacturer : int32_t {
    kGPUManufacturerUnknown = 0,
    kGPUManufacturerCPU = 1,
    kGPUManufacturerNVIDIA = 2,
    kGPUManufacturerAMD = 3,
    kGPUManufacturerIntel = 4,
    kGPUManufacturerMicrosoft = 5,
    kGPUManufacturerApple = 6,
};

// "Unknown" ... "Apple"; "<Unknown>" outside the table.
const char* GetGPUManufacturerName(const CAbstractGPUManufacturer& manufacturer);
// By the low 16 bits of a PCI vendor id; Unknown for any other vendor.
CAbstractGPUManufacturer GetGPUManufacturerFromPCIVendor(unsigned vendor);
// By the first maker text (case-sensitive) the name contains, Intel first;
// fallback when it contains none.
CAbstractGPUManufacturer GetGPUManufacturerFromName(const char* name, CAbstractGPUManufacturer fallback);
