#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The engine's 64-bit string hash, from which the object IDs of sources are
// made. The engine settings keep per-source settings under those IDs, so the
// hash is fixed: CityHash64 of CityHash 1.0 (no seed), except that texts of
// 4 to 8 bytes shift their first 32-bit word left by 3 within 32 bits before
// the length is added. Words are read little-endian whatever the machine.
uint64_t KTAVStringHash64(const char* data, size_t length);
uint64_t KTAVStringHash64(std::string_view text);
