#pragma once

#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/containers/CQtAtom.h"

// 'esds' for AAC (51 bytes): a full atom holding one ES descriptor with the
// decoder configuration (object type 0x40, audio stream, buffer 6144, both
// bit rates), the two-byte AudioSpecificConfig and the SL configuration, every
// descriptor length in the four-byte form 80 80 80 n.
class CEsdsAtom : public CQtAtom {
public:
    // The object type (5 bits), sampling-frequency index (4 bits) and channel
    // configuration (4 bits) are each kept to their field of the
    // AudioSpecificConfig; the bit rate fills maximum and average.
    CEsdsAtom(uint32_t audioObjectType, uint32_t bitRate, uint32_t samplingFrequencyIndex,
              uint32_t channelConfiguration);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // The AAC configuration of a serialised 'esds': fValid, fAudioObjectType,
    // fSamplingFrequencyIndex and fChannelConfiguration, all else zero. Reads
    // only inside the atom's size field; an unexpected descriptor leaves
    // fValid 0 (a null atom gives the all-zero record).
    static AdtsHeader ReadAACInfo(const uint8_t* atom);

private:
    uint32_t mBitRate;
    uint16_t mAudioSpecificConfig;
};
