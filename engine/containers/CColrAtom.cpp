/*
 * Writes the colour description as a four-byte form code and three 16-bit indices. Those are the
 * 10 bytes the constructor reserves, so a change to the payload has to change both places.
 */
#include "engine/containers/CColrAtom.h"

CColrAtom::CColrAtom(uint16_t primaries, uint16_t transferFunction, uint16_t matrix)
    : CQtAtom("colr"), mPrimaries(primaries), mTransferFunction(transferFunction), mMatrix(matrix) {
    AddToOwnSize(10);
}

KTAVResult CColrAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, MakeType("nclc", false));
    WriteUInt16(destination + 4, mPrimaries);
    WriteUInt16(destination + 6, mTransferFunction);
    WriteUInt16(destination + 8, mMatrix);
    *length = 10;
    return KTAVResult::Ok;
}
