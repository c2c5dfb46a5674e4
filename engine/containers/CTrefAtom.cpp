/*
 * Counts every stored track ID as four bytes in the atom's own size, so the payload written later
 * matches the size already counted. Clearing takes the same amount off again.
 */
#include "engine/containers/CTrefAtom.h"

CTrefAtom::CTrefAtom(const char* referenceType) : CQtAtom(referenceType) {}

KTAVResult CTrefAtom::AddTrackId(uint32_t trackId) {
    // The size is claimed first, so a refused ID never enters the list.
    if (!AddToOwnSize(4))
        return KTAVResult::ErrInsufficientMemory;
    mTrackIds.push_back(trackId);
    return KTAVResult::Ok;
}

void CTrefAtom::ClearChildren() {
    SubtractFromOwnSize(static_cast<uint32_t>(4 * mTrackIds.size()));
    mTrackIds.clear();
}

KTAVResult CTrefAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    for (size_t i = 0; i < mTrackIds.size(); ++i)
        WriteUInt32(destination + 4 * i, mTrackIds[i]);
    *length = static_cast<uint32_t>(4 * mTrackIds.size());
    return KTAVResult::Ok;
}
