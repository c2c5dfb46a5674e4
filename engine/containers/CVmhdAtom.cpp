/*
 * Writes a constant 12-byte payload: version and flags as one 32-bit word, the graphics mode, then
 * the opcolor components at offsets 6, 8 and 10.
 */
#include "engine/containers/CVmhdAtom.h"

CVmhdAtom::CVmhdAtom() : CQtAtom("vmhd") { AddToOwnSize(12); }

KTAVResult CVmhdAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, 1);
    WriteUInt16(destination + 4, 0x0040);
    for (int i = 0; i < 3; ++i)
        WriteUInt16(destination + 6 + 2 * i, 0x8000);
    *length = 12;
    return KTAVResult::Ok;
}
