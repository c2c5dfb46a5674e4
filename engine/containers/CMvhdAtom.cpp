/*
 * Writes a version 0 movie header and reads or patches the time fields of one already serialised.
 * The object methods use payload offsets, while the static ones take the whole atom and so count 8
 * bytes more. The static methods check the size field before they touch a time field, and this
 * check also catches a null atom.
 */
#include "engine/containers/CMvhdAtom.h"

#include <cstring>

#include "engine/containers/MP4UnityMatrix.h"

namespace {

constexpr uint32_t kPayloadSize = 100;
// Payload offset 12 plus the 8-byte header; the duration follows four bytes later.
constexpr uint32_t kTimeScaleOffset = 20;
constexpr uint32_t kDurationOffset = 24;

}  // namespace

CMvhdAtom::CMvhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t timeScale, uint32_t duration,
                     uint32_t nextTrackId)
    : CQtAtom("mvhd"),
      mCreationTime(creationTime),
      mModificationTime(modificationTime),
      mTimeScale(timeScale),
      mDuration(duration),
      mNextTrackId(nextTrackId) {
    AddToOwnSize(kPayloadSize);
}

KTAVResult CMvhdAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    std::memset(destination, 0, kPayloadSize);
    WriteUInt32(destination + 4, mCreationTime);
    WriteUInt32(destination + 8, mModificationTime);
    WriteUInt32(destination + 12, mTimeScale);
    WriteUInt32(destination + 16, mDuration);
    // Rate 1.0 is stored as 00 01 00 00 and volume 1.0 as 01 00.
    WriteFixed16_16(destination + 20, mPreferredRate);
    WriteFixed8_8(destination + 24, mPreferredVolume);
    CopyBytes(destination + 36, kMP4UnityMatrix, sizeof kMP4UnityMatrix);
    // The last four of the 100 payload bytes; the predefined words between the matrix and this
    // field stay zero from the memset.
    WriteUInt32(destination + 96, mNextTrackId);
    *length = kPayloadSize;
    return KTAVResult::Ok;
}

double CMvhdAtom::GetDurationSeconds(const uint8_t* atom) {
    // Checking the end of the duration covers the time scale too, since that field lies before it.
    if (SizeField(atom) < kDurationOffset + 4)
        return 0;
    const uint32_t timeScale = ReadUInt32(atom + kTimeScaleOffset);
    // A time scale of 0 would give an endless movie that the duration
    // readers pass on as found.
    if (timeScale == 0)
        return 0;
    // The cast keeps the fraction: a duration of 1500 at time scale 600 gives 2.5 seconds, where
    // integer division would give 2.
    return static_cast<double>(ReadUInt32(atom + kDurationOffset)) / timeScale;
}

uint32_t CMvhdAtom::GetTimeScale(const uint8_t* atom) {
    if (SizeField(atom) < kTimeScaleOffset + 4)
        return 0;
    return ReadUInt32(atom + kTimeScaleOffset);
}

void CMvhdAtom::SetDuration(uint8_t* atom, uint32_t timeScale, double seconds) {
    if (SizeField(atom) < kDurationOffset + 4)
        return;
    // The time scale passed in is used, not the one stored in the atom, so a caller has to pass
    // the matching value. With 600 and 2.5 seconds the field becomes 1500.
    WriteUInt32(atom + kDurationOffset, static_cast<uint32_t>(TruncateToInt64(timeScale * seconds)));
}
