#pragma once

#include "engine/containers/CQtAtom.h"

// The 'mdat' header in front of the media data: 8 bytes (size = byte count +
// 8), or 16 bytes (size field 1, then the 64-bit size = byte count + 16) when
// the 32-bit size cannot hold it. The media bytes are never part of it.
class CMdatAtom : public CQtAtom {
public:
    explicit CMdatAtom(uint64_t byteCount);

    bool IsLarge() const { return mLarge; }

    // The 64-bit size of the large form (8 bytes); nothing in the small one.
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

protected:
    // Exactly the header bytes, whose size field covers the media data.
    void WriteSerialized(uint8_t* bytes) override;

private:
    uint64_t mByteCount;
    bool mLarge;
};
