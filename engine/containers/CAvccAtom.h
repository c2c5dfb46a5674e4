#pragma once

#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/containers/CDecoderConfigurationAtom.h"

// 'avcC': the AVCDecoderConfigurationRecord of the stream's parameter sets,
// built when the atom is made (an empty payload when they are missing).
class CAvccAtom : public CDecoderConfigurationAtom {
public:
    explicit CAvccAtom(const H264StreamInfo& info);
};
