#pragma once

#include "engine/containers/CQtAtom.h"

// An atom whose payload begins with a version byte and three flag bytes.
// Derived classes set both fields directly.
class CQtAtomFull : public CQtAtom {
public:
    // Own size 12, version 0, flags 0.
    explicit CQtAtomFull(const char* type);

    // Version and the three flag bytes; length 4.
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

protected:
    uint8_t mVersion = 0;
    uint8_t mFlags[3] = {};  // in file order: flags 1 are 00 00 01
};
