#pragma once

#include "engine/containers/CQtAtom.h"

// 'colr' in the "nclc" form (18 bytes): colour primaries, transfer function
// and matrix index.
class CColrAtom : public CQtAtom {
public:
    CColrAtom(uint16_t primaries, uint16_t transferFunction, uint16_t matrix);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    uint16_t mPrimaries;
    uint16_t mTransferFunction;
    uint16_t mMatrix;
};
