/*
 * Serialises an all-zero 8-byte payload; the constructor adds the same 8 to the own size.
 */
#include "engine/containers/CSmhdAtom.h"

#include <cstring>

CSmhdAtom::CSmhdAtom() : CQtAtom("smhd") { AddToOwnSize(8); }

KTAVResult CSmhdAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    std::memset(destination, 0, 8);
    *length = 8;
    return KTAVResult::Ok;
}
