#pragma once

#include "engine/devices/KTAVDeviceIdentity.h"

#include <cstdint>

// The family code (1 to 8) of one of the maker's devices; 0 for any other.
int32_t GetDeviceFamily(const KTAVDeviceIdentity& identity);
