#pragma once

#include "engine/containers/CQtAtom.h"

// 'mvhd', version 0: times, time scale, duration, rate 1.0, volume 1.0, the
// unity matrix and the next track ID (108 bytes).
class CMvhdAtom : public CQtAtom {
public:
    CMvhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t timeScale, uint32_t duration,
              uint32_t nextTrackId);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // Readers and the patcher of a serialised version-0 'mvhd'; each keeps
    // inside the atom's size field and answers 0 (writes nothing) for a null
    // or too short atom. The duration of a time scale 0 reads 0 seconds: the
    // division would give an infinite duration that callers take as valid.
    static double GetDurationSeconds(const uint8_t* atom);
    static uint32_t GetTimeScale(const uint8_t* atom);
    // Duration := time scale × seconds, truncated, low 32 bits.
    static void SetDuration(uint8_t* atom, uint32_t timeScale, double seconds);

private:
    uint32_t mCreationTime;
    uint32_t mModificationTime;
    uint32_t mTimeScale;
    uint32_t mDuration;
    double mPreferredRate = 1.0;
    double mPreferredVolume = 1.0;
    uint32_t mNextTrackId;
};
