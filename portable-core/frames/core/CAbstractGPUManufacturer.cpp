/*
 * Names GPU makers and works them out from a PCI vendor id or from a device's descriptive text.
 */
#include "portable-core/frames/core/CAbstractGPUManufacturer.h"

#include <cstring>

const char* GetGPUManufacturerName(const CAbstractGPUManufacturer& manufacturer)
{
    // Indexed by enum value; a plain "Unknown" is the real value 0, while the bracketed form marks
    // a number outside the enum.
    static const char* const kNames[] = {"Unknown", "CPU", "NVIDIA", "AMD", "Intel", "Microsoft", "Apple"};
    const int32_t value = manufacturer;
    return value >= 0 && value < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[value] : "<Unknown>";
}

CAbstractGPUManufacturer GetGPUManufacturerFromPCIVendor(unsigned vendor)
{
    // Higher bits are ignored: 0x000110DE is looked up as 0x10DE and gives NVIDIA. CPU and Apple
    // are never answered here.
    switch (vendor & 0xFFFFu) {
    case 0x1002:
        return kGPUManufacturerAMD;
    case 0x10DE:
        return kGPUManufacturerNVIDIA;
    case 0x1414:
        return kGPUManufacturerMicrosoft;
    case 0x8086:
        return kGPUManufacturerIntel;
    default:
        return kGPUManufacturerUnknown;
    }
}

CAbstractGPUManufacturer GetGPUManufacturerFromName(const char* name, CAbstractGPUManufacturer fallback)
{
    // strstr cannot search a missing name: a device that reports none gets
    // the fallback.
    if (!name)
        return fallback;
    // The tests below run in order, so a name holding both "Intel" and "AMD" answers Intel.
    const auto contains = [name](const char* part) { return std::strstr(name, part) != nullptr; };
    if (contains("Intel"))
        return kGPUManufacturerIntel;
    if (contains("AMD") || contains("ATI"))
        return kGPUManufacturerAMD;
    if (contains("NVIDIA") || contains("nVidia"))
        return kGPUManufacturerNVIDIA;
    if (contains("Microsoft"))
        return kGPUManufacturerMicrosoft;
    return fallback;
}
