/*
 * Writes the fixed part of an HEVC video sample entry and reads values back from a serialised one.
 * The layout comes from a shared helper for visual entries, and the constructor reserves the size
 * that WritePayload reports. The static readers work on raw atom bytes and need no object.
 */
#include "engine/containers/CHEVCSampleEntryAtom.h"

#include "engine/containers/CDecoderConfigurationAtom.h"
#include "engine/containers/MP4VisualSampleEntry.h"

CHEVCSampleEntryAtom::CHEVCSampleEntryAtom(const char* type, uint16_t width, uint16_t height)
    : CQtAtom(type), mWidth(width), mHeight(height) {
    AddToOwnSize(kMP4VisualSampleEntrySize);
}

KTAVResult CHEVCSampleEntryAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteMP4VisualSampleEntry(destination, mWidth, mHeight, "H.265/HEVC");
    *length = kMP4VisualSampleEntrySize;
    return KTAVResult::Ok;
}

uint8_t* CHEVCSampleEntryAtom::CopyPayload(const uint8_t* atom, uint32_t* size) {
    return CDecoderConfigurationAtom::CopyPayload(atom, size);
}

bool CHEVCSampleEntryAtom::GetDimensions(const uint8_t* atom, uint16_t& width, uint16_t& height) {
    width = 0;
    height = 0;
    // 36 is the end of the height field (34 + 2). A null atom has size field 0 and fails here too,
    // before any field is read.
    if (SizeField(atom) < 36)
        return false;
    width = ReadUInt16(atom + 32);
    height = ReadUInt16(atom + 34);
    return true;
}
