/*
 * Keeps one size per sample and reads, views or rewrites such a table inside a buffer. The
 * constant sample size and the per-sample sizes are read by separate functions that don't consult
 * each other, so a caller has to look at both.
 */
#include "engine/containers/CStszAtom.h"

#include <utility>

namespace {

constexpr uint32_t kEmptySize = 20;
constexpr uint32_t kEntrySize = 4;
constexpr uint32_t kSampleSizeOffset = 12;
constexpr uint32_t kCountOffset = 16;

}  // namespace

// The extra word makes the fixed payload 12 bytes, which with the 8-byte header gives kEmptySize.
CStszAtom::CStszAtom() : CSampleTableAtom("stsz", kEmptySize, kEntrySize) { SetLeadingSampleSize(true); }

KTAVResult CStszAtom::AddEntry(uint32_t sampleSize) { return AppendEntry(&sampleSize); }

uint32_t CStszAtom::GetEmptySize() { return kEmptySize; }

uint32_t CStszAtom::GetConstantSampleSize(const uint8_t* atom) {
    // Needs 16 bytes, not the full 20, since the count behind this word isn't read.
    if (SizeField(atom) < kSampleSizeOffset + 4)
        return 0;
    return ReadUInt32(atom + kSampleSizeOffset);
}

std::deque<uint32_t> CStszAtom::ReadEntries(const uint8_t* atom) {
    std::deque<uint32_t> sizes;
    // An atom of size 20 with a constant size and a count of 100 has no stored entries, so the
    // list is empty.
    const uint32_t count = StoredEntries(atom, kCountOffset, kEmptySize, kEntrySize);
    for (uint32_t i = 0; i < count; ++i)
        sizes.push_back(ReadUInt32(atom + kEmptySize + kEntrySize * i));
    return sizes;
}

MP4SampleSizes CStszAtom::ViewEntries(const uint8_t* atom, std::shared_ptr<const uint8_t> owner) {
    const uint32_t count = StoredEntries(atom, kCountOffset, kEmptySize, kEntrySize);
    // Passes a null pointer when there are no entries, since the atom may then be null or end
    // before byte 20.
    return MP4SampleSizes::Stored(std::move(owner), count != 0 ? atom + kEmptySize : nullptr, count);
}

MP4SampleSizes CStszAtom::MakeConstantSizes(uint32_t count, uint32_t size) {
    return MP4SampleSizes::Constant(count, size);
}

KTAVResult CStszAtom::SetSampleSizeList(uint8_t* atom, const MP4SampleSizes& sizes, uint32_t room,
                                        bool sizeOnly) {
    return WriteTableInPlace(atom, sizes.size(), kEmptySize, kEntrySize, kCountOffset, room, sizeOnly,
                             [atom, &sizes](uint8_t* out) {
                                 // A constant size left in place would make
                                 // every reader ignore the sizes written here.
                                 WriteUInt32(atom + kSampleSizeOffset, 0);
                                 // Runs after the fit test, so a table that is too large keeps its
                                 // constant size too.
                                 for (size_t i = 0; i < sizes.size(); ++i) {
                                     WriteUInt32(out, sizes[i]);
                                     out += kEntrySize;
                                 }
                             });
}
