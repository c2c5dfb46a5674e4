/*
 * Writes the data-reference header, whose entry count follows the children added through AddChild.
 */
#include "engine/containers/CDrefAtom.h"

CDrefAtom::CDrefAtom() : CQtAtom("dref") { AddToOwnSize(8); }

KTAVResult CDrefAtom::AddChild(CQtAtom* child) {
    KTAVResult result = CQtAtom::AddChild(child);
    // A child the base refuses is not counted, so the count does not announce an entry that was
    // never added.
    if (result.Succeeded())
        ++mEntryCount;
    return result;
}

void CDrefAtom::ClearChildren() { mEntryCount = 0; }

KTAVResult CDrefAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, 0);
    WriteUInt32(destination + 4, mEntryCount);
    *length = 8;
    return KTAVResult::Ok;
}
