#pragma once

#include <cstdint>

// The 78-byte payload shared by the visual sample entries 'avc1', 'hev1' and
// 'hvc1'.
inline constexpr uint32_t kMP4VisualSampleEntrySize = 78;

// Reserved bytes, data reference index 1, version and revision 0, the picture
// size, 72 dpi both ways, data size 0, frame count 1, the compressor name as a
// length byte and its characters (at most 31) with zero fill, depth 24 and
// colour table -1.
void WriteMP4VisualSampleEntry(uint8_t* payload, uint16_t width, uint16_t height, const char* compressorName);
