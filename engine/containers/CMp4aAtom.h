#pragma once

#include "engine/containers/CQtAtom.h"

// 'mp4a', the AAC audio sample entry in the classic sound-description form:
// 36 bytes in version 0, 52 in version 1 (samples per packet and three zero
// words), with compression id -2; the 'esds' goes under it as a child.
class CMp4aAtom : public CQtAtom {
public:
    // Version 0.
    CMp4aAtom(uint16_t channelCount, uint16_t sampleSize, uint32_t sampleRate);
    // Version 1.
    CMp4aAtom(uint16_t channelCount, uint16_t sampleSize, uint32_t sampleRate, uint32_t samplesPerPacket);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    uint16_t mVersion;
    uint16_t mChannelCount;
    uint16_t mSampleSize;
    double mSampleRate;  // Hz; written as 16.16, its low 32 bits
    uint32_t mSamplesPerPacket;
};
