#pragma once

#include "engine/containers/CQtAtom.h"

// 'stsd': version and flags 0 and the entry count, followed by the sample
// entries added as children.
class CStsdAtom : public CQtAtom {
public:
    CStsdAtom();

    // The base's, counting the entry when it was added.
    KTAVResult AddChild(CQtAtom* child) override;
    // Count 0; the entries stay.
    void ClearChildren() override;
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    uint32_t GetEntryCount() const { return mEntryCount; }

private:
    uint32_t mEntryCount = 0;
};
