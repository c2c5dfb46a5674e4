#pragma once

#include <string>

// Names of custom EDID files.
inline constexpr const char* kCustomEDIDFilePrefix = "Custom_EDID_";
inline constexpr const char* kCustomEDIDFilePattern = "Custom_EDID_*.bin";

// The name without its "_HDR" and "_Interlaced" marks, then marked again for
// an HDR-capable device (with "_HDR" when HDR is on) or else for interlaced input.
std::string MakeCustomEDIDFileName(const std::string& name, bool hdrCapable, bool hdr, bool interlaced);
