#pragma once

#include "engine/containers/CQtAtom.h"

// 'uuid': a 16-byte extended type and a 32-bit value (28 bytes). A UUID of
// any other length is not taken; the extended type then stays zero.
class CUuidAtom : public CQtAtom {
public:
    CUuidAtom(const uint8_t* uuid, uint32_t uuidLength, uint32_t value);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    uint8_t mUuid[16] = {};
    uint32_t mValue;
};
