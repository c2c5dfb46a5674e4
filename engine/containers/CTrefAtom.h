#pragma once

#include <vector>

#include "engine/containers/CQtAtom.h"

// A track-reference type atom ("sync", ...): the referenced track IDs. It goes
// into a plain 'tref' atom.
class CTrefAtom : public CQtAtom {
public:
    explicit CTrefAtom(const char* referenceType);

    // Ok; ErrInsufficientMemory when the atom would pass 32 bits.
    KTAVResult AddTrackId(uint32_t trackId);

    // Removes the IDs.
    void ClearChildren() override;
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    std::vector<uint32_t> mTrackIds;
};
