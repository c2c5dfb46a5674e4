#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The NAL units of an Annex B byte run (3- and 4-byte start codes), without
// their start codes and the zero bytes that trail them.
std::vector<std::vector<uint8_t>> VTSplitAnnexB(const uint8_t* data, size_t size);
