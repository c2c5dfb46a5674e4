/*
 * Fills the caller's buffer, which must hold 78 bytes. Everything is zeroed first, so only the
 * fields with other values are written afterwards.
 */
#include "engine/containers/MP4VisualSampleEntry.h"

#include <cstring>

#include "engine/containers/CQtAtom.h"

void WriteMP4VisualSampleEntry(uint8_t* payload, uint16_t width, uint16_t height, const char* compressorName) {
    std::memset(payload, 0, kMP4VisualSampleEntrySize);
    CQtAtom::WriteUInt16(payload + 6, 1);
    CQtAtom::WriteUInt16(payload + 24, width);
    CQtAtom::WriteUInt16(payload + 26, height);
    CQtAtom::WriteFixed16_16(payload + 28, 72.0);
    CQtAtom::WriteFixed16_16(payload + 32, 72.0);
    CQtAtom::WriteUInt16(payload + 40, 1);
    // The cap keeps the name inside bytes 43 to 73: a 40-character name is cut to 31 and stops
    // just before the depth at 74.
    const size_t nameLength = strnlen(compressorName, 31);
    payload[42] = static_cast<uint8_t>(nameLength);
    std::memcpy(payload + 43, compressorName, nameLength);
    CQtAtom::WriteUInt16(payload + 74, 0x0018);
    CQtAtom::WriteUInt16(payload + 76, 0xFFFF);
}
