/*
 * Writes a version 0 media header and patches the duration of one already serialised. WritePayload
 * counts offsets from behind the 8-byte header, SetDuration from the start of the atom.
 */
#include "engine/containers/CMdhdAtom.h"

#include <cstring>

namespace {

constexpr uint32_t kPayloadSize = 24;
// Payload offset 16 plus the 8-byte header.
constexpr uint32_t kDurationOffset = 24;

}  // namespace

CMdhdAtom::CMdhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t timeScale, uint32_t duration)
    : CQtAtom("mdhd"),
      mCreationTime(creationTime),
      mModificationTime(modificationTime),
      mTimeScale(timeScale),
      mDuration(duration) {
    AddToOwnSize(kPayloadSize);
}

KTAVResult CMdhdAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    // Leaves version, flags and the last four bytes, language and quality, at 0.
    std::memset(destination, 0, kPayloadSize);
    WriteUInt32(destination + 4, mCreationTime);
    WriteUInt32(destination + 8, mModificationTime);
    WriteUInt32(destination + 12, mTimeScale);
    WriteUInt32(destination + 16, mDuration);
    *length = kPayloadSize;
    return KTAVResult::Ok;
}

void CMdhdAtom::SetDuration(uint8_t* atom, uint32_t timeScale, double seconds) {
    // The field ends at byte 28; a null atom has size field 0 and stops here as well.
    if (SizeField(atom) < kDurationOffset + 4)
        return;
    WriteUInt32(atom + kDurationOffset, static_cast<uint32_t>(TruncateToInt64(timeScale * seconds)));
}
