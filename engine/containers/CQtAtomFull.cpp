/*
 * Serialises a version byte and three flag bytes; the constructor's 4 and the length written here
 * must stay equal.
 */
#include "engine/containers/CQtAtomFull.h"

CQtAtomFull::CQtAtomFull(const char* type) : CQtAtom(type) { AddToOwnSize(4); }

KTAVResult CQtAtomFull::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt8(destination, mVersion);
    CopyBytes(destination + 1, mFlags, 3);
    *length = 4;
    return KTAVResult::Ok;
}
