#pragma once

#include "engine/containers/CQtAtom.h"

// 'vmhd' (20 bytes): flags 00 00 01, graphics mode 0x0040 (copy), opcolor
// 0x8000 in each component.
class CVmhdAtom : public CQtAtom {
public:
    CVmhdAtom();

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;
};
