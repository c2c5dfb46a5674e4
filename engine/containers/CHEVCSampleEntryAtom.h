#pragma once

#include "engine/containers/CQtAtom.h"

// What the HEVC visual sample entries 'hev1' and 'hvc1' share (86 bytes
// without children): the layout of 'avc1' with the compressor name
// "\nH.265/HEVC", and the readers of a serialised entry.
class CHEVCSampleEntryAtom : public CQtAtom {
public:
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // A malloc'd copy of the bytes behind the header, freed by the caller,
    // with its length; null and 0 for a null atom, a size field below 8 or
    // above 10,240, an empty payload or a failed allocation.
    static uint8_t* CopyPayload(const uint8_t* atom, uint32_t* size);
    // The 16-bit width and height at bytes 32 and 34; false (and 0, 0) unless
    // the size field is at least 36.
    static bool GetDimensions(const uint8_t* atom, uint16_t& width, uint16_t& height);

protected:
    CHEVCSampleEntryAtom(const char* type, uint16_t width, uint16_t height);

private:
    uint16_t mWidth;
    uint16_t mHeight;
};
