#pragma once

#include "engine/containers/CQtAtom.h"

// 'free': a header and n zero bytes, the room that later in-place rewrites
// grow into.
class CFreeAtom : public CQtAtom {
public:
    explicit CFreeAtom(uint32_t zeroBytes = 0);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    uint32_t mZeroBytes;
};
