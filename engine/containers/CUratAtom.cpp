/*
 * Writes a fixed eight-byte payload, the amount counted at construction, and reads a rating back
 * out of serialised bytes.
 */
#include "engine/containers/CUratAtom.h"

CUratAtom::CUratAtom() : CQtAtom("urat") { AddToOwnSize(8); }

KTAVResult CUratAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt8(destination, mVersion);
    CopyBytes(destination + 1, mFlags, 3);
    WriteUInt32(destination + 4, mValue);
    *length = 8;
    return KTAVResult::Ok;
}

// Offset 15 is 8 header bytes, 4 of version and flags, then the value's fourth byte.
uint8_t CUratAtom::GetRating(const uint8_t* atom) { return SizeField(atom) == 16 ? ReadUInt8(atom + 15) : 0; }
