#pragma once

#include "engine/containers/CQtAtom.h"

// 'load': preload start time, duration and flags 0, default hints 04 00 01 00.
class CLoadAtom : public CQtAtom {
public:
    CLoadAtom();

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;
};
