/*
 * Builds the composition offset table one sample at a time and serialises it. Each entry accounts
 * for 8 bytes of own size, so AddSample, RemoveLastSample and ClearChildren change the size
 * together with the entries. WritePayload relies on that and writes the entries in order without
 * checking the room.
 */
#include "engine/containers/CCttsAtom.h"

#include <algorithm>
#include <limits>

namespace {

// 8 bytes of atom header, 4 of version and flags and 4 of entry count.
constexpr uint32_t kEmptySize = 16;

}  // namespace

CCttsAtom::CCttsAtom() : CQtAtom("ctts") { AddToOwnSize(kEmptySize - 8); }

KTAVResult CCttsAtom::AddSample(uint32_t sampleCount, int32_t offset) {
    // A run of the same offset grows by one sample a call (the writer adds
    // one sample at a time).
    if (!mEntries.empty() && mEntries.back().offset == offset) {
        ++mEntries.back().sampleCount;
        return KTAVResult::Ok;
    }
    // An own size past 32 bits marks the atom oversized: it then refuses to
    // serialise.
    AddToOwnSize(8);
    mEntries.push_back({sampleCount, offset});
    return KTAVResult::Ok;
}

void CCttsAtom::RemoveLastSample() {
    if (mEntries.empty()) return;
    // A run of 3 becomes 2 and the size stays; a run of 1 goes away with its 8 bytes.
    if (mEntries.back().sampleCount > 1) {
        --mEntries.back().sampleCount;
        return;
    }
    mEntries.pop_back();
    SubtractFromOwnSize(8);
}

KTAVResult CCttsAtom::GetOffsetRange(int32_t& minimum, int32_t& maximum) const {
    // Starting from the opposite limits lets the first entry replace both.
    minimum = std::numeric_limits<int32_t>::max();
    maximum = std::numeric_limits<int32_t>::min();
    for (const Entry& entry : mEntries) {
        minimum = std::min(minimum, entry.offset);
        maximum = std::max(maximum, entry.offset);
    }
    return KTAVResult::Ok;
}

KTAVResult CCttsAtom::ShiftOffsets(int32_t delta) {
    // The sum is made unsigned because signed overflow is undefined. Entries with different
    // offsets stay different, so the runs need no merging.
    for (Entry& entry : mEntries)
        entry.offset = static_cast<int32_t>(static_cast<uint32_t>(entry.offset) + static_cast<uint32_t>(delta));
    return KTAVResult::Ok;
}

void CCttsAtom::ClearChildren() {
    mEntries.clear();
    SetOwnSize(kEmptySize);
}

KTAVResult CCttsAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, 0);
    WriteUInt32(destination + 4, static_cast<uint32_t>(mEntries.size()));
    uint8_t* out = destination + 8;
    for (const Entry& entry : mEntries) {
        WriteUInt32(out, entry.sampleCount);
        WriteUInt32(out + 4, static_cast<uint32_t>(entry.offset));
        out += 8;
    }
    *length = static_cast<uint32_t>(out - destination);
    return KTAVResult::Ok;
}
