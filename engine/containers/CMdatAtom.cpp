/*
 * Writes a media data header whose size field counts bytes that follow it in the file but are not
 * held here.
 */
#include "engine/containers/CMdatAtom.h"

#include <limits>

// The largest small form holds 4,294,967,287 bytes, which with the header gives 0xFFFFFFFF.
CMdatAtom::CMdatAtom(uint64_t byteCount)
    : CQtAtom("mdat"), mByteCount(byteCount), mLarge(byteCount > std::numeric_limits<uint32_t>::max() - 8u) {
    if (mLarge)
        AddToOwnSize(8);
}

void CMdatAtom::WriteSerialized(uint8_t* bytes) {
    CQtAtom::WriteSerialized(bytes);
    // Must follow the base call, which stores the header's own size (8 or 16) in this field.
    WriteUInt32(bytes, mLarge ? 1 : static_cast<uint32_t>(mByteCount + 8));
}

KTAVResult CMdatAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    *length = 0;
    if (mLarge) {
        WriteUInt64(destination, mByteCount + 16);
        *length = 8;
    }
    return KTAVResult::Ok;
}
