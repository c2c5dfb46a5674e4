#pragma once

#include "engine/containers/CQtAtom.h"

// The 'mdat' header in front of the media data: 8 bytes (size = byte count +
// 8), or 16 bytes (size field 1, then the 64-bit size = byte count + 16) when
// the 32-bit size cannot hold it. The media bytes are never part of it.
class CMdatAtom : public CQtAtom {
public:
    explicit CMdatAtom(uint64_t byteCount);

    bool IsLarge() const { return mLarge; }

    // Exactly the header bytes.
    KTAVResult Serialize(uint8_t** block, uint32_t* size) override;
    // The 64-bit size of the large form (8 bytes); nothing in the small one.
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    uint64_t mByteCount;
    bool mLarge;
};
