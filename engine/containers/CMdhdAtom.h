#pragma once

#include "engine/containers/CQtAtom.h"

// 'mdhd', version 0 (32 bytes): times, time scale and duration; language and
// quality 0.
class CMdhdAtom : public CQtAtom {
public:
    CMdhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t timeScale, uint32_t duration);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // Duration of a serialised 'mdhd' := time scale × seconds, truncated, low
    // 32 bits; nothing for a null atom or one whose size field does not reach
    // the field.
    static void SetDuration(uint8_t* atom, uint32_t timeScale, double seconds);

private:
    uint32_t mCreationTime;
    uint32_t mModificationTime;
    uint32_t mTimeScale;
    uint32_t mDuration;
};
