/*
 * Serialises the extended type and then the value: 16 + 4 = 20 payload bytes, the same 20 that the
 * constructor adds to the atom's size.
 */
#include "engine/containers/CUuidAtom.h"

CUuidAtom::CUuidAtom(const uint8_t* uuid, uint32_t uuidLength, uint32_t value) : CQtAtom("uuid"), mValue(value) {
    if (uuidLength == sizeof mUuid)
        CopyBytes(mUuid, uuid, sizeof mUuid);
    AddToOwnSize(20);
}

KTAVResult CUuidAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    CopyBytes(destination, mUuid, sizeof mUuid);
    WriteUInt32(destination + 16, mValue);
    *length = 20;
    return KTAVResult::Ok;
}
