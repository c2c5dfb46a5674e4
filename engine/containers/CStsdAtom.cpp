/*
 * Counts the children that the base class accepts and writes that number behind a zero
 * version-and-flags word. A refused child leaves the count unchanged, and clearing resets the
 * number alone.
 */
#include "engine/containers/CStsdAtom.h"

CStsdAtom::CStsdAtom() : CQtAtom("stsd") { AddToOwnSize(8); }

KTAVResult CStsdAtom::AddChild(CQtAtom* child) {
    KTAVResult result = CQtAtom::AddChild(child);
    if (result.Succeeded())
        ++mEntryCount;
    return result;
}

void CStsdAtom::ClearChildren() { mEntryCount = 0; }

KTAVResult CStsdAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, 0);
    WriteUInt32(destination + 4, mEntryCount);
    *length = 8;
    return KTAVResult::Ok;
}
