#pragma once

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/sockets/CDataTraits.h"
#include "portable-core/sound/CFramePointer.h"
#include "portable-core/sound/CSoundTraits.h"

// Joins one plane per channel into interleaved frames of its format.
class CSoundChannelInterleaver : public virtual CCountedObject, public CSoundTraits, public CDataTraits {
public:
    explicit CSoundChannelInterleaver(const CSoundTraits& traits);
    ~CSoundChannelInterleaver() override;

    // Writes frames frames into the buffer, sample k of each from plane k.
    virtual void Interleave(const CFramePointer& buffer, void* const* planes, const Int64& frames);
};
