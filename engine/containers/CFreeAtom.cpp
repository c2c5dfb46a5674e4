/*
 * Writes a run of zero bytes as payload; the constructor counts the same number into the own size
 * that WritePayload later reports.
 */
#include "engine/containers/CFreeAtom.h"

#include <cstring>

CFreeAtom::CFreeAtom(uint32_t zeroBytes) : CQtAtom("free"), mZeroBytes(zeroBytes) { AddToOwnSize(zeroBytes); }

KTAVResult CFreeAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    std::memset(destination, 0, mZeroBytes);
    *length = mZeroBytes;
    return KTAVResult::Ok;
}
