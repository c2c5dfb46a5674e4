#pragma once

#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/CDecoderConfigurationAtom.h"

// 'hvcC': the HEVCDecoderConfigurationRecord of the stream's parameter sets
// and declarative SEI messages, built when the atom is made (an empty payload
// when the metadata is incomplete).
class CHvccAtom : public CDecoderConfigurationAtom {
public:
    explicit CHvccAtom(const HEVCStreamInfo& info);
};
