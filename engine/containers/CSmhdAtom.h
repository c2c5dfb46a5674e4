#pragma once

#include "engine/containers/CQtAtom.h"

// 'smhd' (16 bytes): version and flags 0, balance 0, reserved 0.
class CSmhdAtom : public CQtAtom {
public:
    CSmhdAtom();

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;
};
