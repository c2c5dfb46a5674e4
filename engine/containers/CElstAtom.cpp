/*
 * Writes a single edit at normal speed and finds the first edit that presents media in an existing
 * table. The reader takes both entry layouts and sums the empty edits it passes on the way. When
 * it returns false, segmentDuration and mediaTime are untouched, but emptyDuration may hold a
 * partial sum.
 */
#include "engine/containers/CElstAtom.h"

#include "engine/containers/MP4Helper.h"

CElstAtom::CElstAtom(uint32_t segmentDuration, uint32_t mediaTime)
    : CQtAtom("elst"), mSegmentDuration(segmentDuration), mMediaTime(mediaTime) {
    AddToOwnSize(20);
}

KTAVResult CElstAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, 0);  // version 0, no flags
    WriteUInt32(destination + 4, 1);
    WriteUInt32(destination + 8, mSegmentDuration);
    WriteUInt32(destination + 12, mMediaTime);
    WriteFixed16_16(destination + 16, 1.0);
    *length = 20;
    return KTAVResult::Ok;
}

bool CElstAtom::ReadFirstEdit(const uint8_t* elst, uint64_t& segmentDuration, int64_t& mediaTime,
                              uint64_t& emptyDuration) {
    emptyDuration = 0;
    const uint64_t size = KTAV_MP4::MP4Helper::GetAtomSize(elst);
    if (size < 16)
        return false;
    const uint8_t version = ReadUInt8(elst + 8);
    if (version > 1)
        return false;
    // Version 1 has 8-byte duration and media time, version 0 has 4-byte ones; both end in a
    // 4-byte rate.
    const uint64_t entrySize = version == 1 ? 20 : 12;
    const uint64_t count = ReadUInt32(elst + 12);
    // The size bounds the loop as well as the count: a version 0 atom of 28 bytes yields one entry
    // even if its count says 5.
    for (uint64_t i = 0; i < count && 16 + (i + 1) * entrySize <= size; ++i) {
        const uint8_t* entry = elst + 16 + i * entrySize;
        const uint64_t duration = version == 1 ? ReadUInt64(entry) : ReadUInt32(entry);
        // The version 0 time is sign-extended so that FF FF FF FF becomes -1, the mark of an empty
        // edit, as in version 1.
        const int64_t time = version == 1 ? static_cast<int64_t>(ReadUInt64(entry + 8))
                                          : static_cast<int64_t>(static_cast<int32_t>(ReadUInt32(entry + 4)));
        if (time == -1) {
            emptyDuration += duration;
            continue;
        }
        if (time < 0)
            return false;
        segmentDuration = duration;
        mediaTime = time;
        return true;
    }
    return false;
}
