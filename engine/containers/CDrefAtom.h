#pragma once

#include "engine/containers/CQtAtom.h"

// 'dref': version and flags 0 and the entry count, followed by the
// data-reference entries added as children.
class CDrefAtom : public CQtAtom {
public:
    CDrefAtom();

    // The base's, counting the entry when it was added.
    KTAVResult AddChild(CQtAtom* child) override;
    // Count 0; the entries stay.
    void ClearChildren() override;
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    uint32_t mEntryCount = 0;
};
