/*
 * Stores runs of samples that share a duration, as a count and a delta. Objects collect runs for
 * serialising; the static functions read or replace the runs of an atom in a buffer, and share one
 * bounds rule through StoredEntries.
 */
#include "engine/containers/CSttsAtom.h"

namespace {

constexpr uint32_t kEmptySize = 16;
constexpr uint32_t kEntrySize = 8;
constexpr uint32_t kCountOffset = 12;

}  // namespace

CSttsAtom::CSttsAtom() : CSampleTableAtom("stts", kEmptySize, kEntrySize) {}

KTAVResult CSttsAtom::AddEntry(uint32_t sampleCount, uint32_t sampleDelta) {
    const uint32_t words[] = {sampleCount, sampleDelta};
    return AppendEntry(words);
}

uint32_t CSttsAtom::GetEmptySize() { return kEmptySize; }

std::deque<MP4SttsEntry> CSttsAtom::ReadEntries(const uint8_t* atom) {
    std::deque<MP4SttsEntry> entries;
    const uint32_t count = StoredEntries(atom, kCountOffset, kEmptySize, kEntrySize);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = atom + kEmptySize + kEntrySize * i;
        // The struct takes the delta first, the atom stores the count first. Swapped, 10 samples
        // of delta 1024 would read as 1024 samples of delta 10.
        entries.push_back({ReadUInt32(entry + 4), ReadUInt32(entry)});
    }
    return entries;
}

int64_t CSttsAtom::GetSampleDelta(const uint8_t* atom, uint32_t index) {
    // index counts runs, not samples: a table with one run of 500 samples answers only index 0.
    if (index >= StoredEntries(atom, kCountOffset, kEmptySize, kEntrySize))
        return -1;
    // The delta of entry 2 is at byte 16 + 8 × 2 + 4 = 36. The 64-bit result keeps a delta of
    // 0xFFFFFFFF apart from -1.
    return ReadUInt32(atom + kEmptySize + uint64_t{kEntrySize} * index + 4);
}

KTAVResult CSttsAtom::SetDeltaList(uint8_t* atom, const std::deque<MP4SttsEntry>& entries, uint32_t room,
                                   bool sizeOnly) {
    return WriteTableInPlace(atom, entries.size(), kEmptySize, kEntrySize, kCountOffset, room, sizeOnly,
                             [&entries](uint8_t* out) {
                                 for (const MP4SttsEntry& entry : entries) {
                                     WriteUInt32(out, entry.fSampleCount);
                                     WriteUInt32(out + 4, entry.fSampleDelta);
                                     out += kEntrySize;
                                 }
                             });
}
