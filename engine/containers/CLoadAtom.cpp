/*
 * Writes a constant 'load' payload of four 32-bit words; the 16 bytes reserved in the constructor
 * must match the length reported by WritePayload.
 */
#include "engine/containers/CLoadAtom.h"

CLoadAtom::CLoadAtom() : CQtAtom("load") { AddToOwnSize(16); }

KTAVResult CLoadAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, 0);
    WriteUInt32(destination + 4, 0);
    WriteUInt32(destination + 8, 0);
    WriteUInt32(destination + 12, 0x04000100);
    *length = 16;
    return KTAVResult::Ok;
}
