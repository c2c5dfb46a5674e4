#pragma once

#include "engine/containers/CQtAtom.h"

// 'urat', the user rating (16 bytes): version and three flag bytes, then a
// 32-bit value, all 0 when made here.
class CUratAtom : public CQtAtom {
public:
    CUratAtom();

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // The rating byte of a serialised 'urat': the low byte of its value (the
    // atom's last byte); 0 unless the size field is 16.
    static uint8_t GetRating(const uint8_t* atom);

private:
    uint8_t mVersion = 0;
    uint8_t mFlags[3] = {};
    uint32_t mValue = 0;
};
