/*
 * Keeps a list of sample numbers, leaving storage and bounds to the shared table class. AddEntry
 * fills an object for serialising, while the static functions work on an atom already in a buffer.
 * Numbers stay in the order given, with no sorting or check for duplicates.
 */
#include "engine/containers/CStssAtom.h"

namespace {

constexpr uint32_t kEmptySize = 16;
constexpr uint32_t kEntrySize = 4;
constexpr uint32_t kCountOffset = 12;

}  // namespace

CStssAtom::CStssAtom() : CSampleTableAtom("stss", kEmptySize, kEntrySize) {}

// One number passes as a one-word array, which matches the entry size of 4.
KTAVResult CStssAtom::AddEntry(uint32_t sampleNumber) { return AppendEntry(&sampleNumber); }

uint32_t CStssAtom::GetEmptySize() { return kEmptySize; }

std::deque<uint32_t> CStssAtom::ReadEntries(const uint8_t* atom) {
    std::deque<uint32_t> numbers;
    const uint32_t count = StoredEntries(atom, kCountOffset, kEmptySize, kEntrySize);
    // An atom of size 28 holds up to three numbers, at bytes 16, 20 and 24.
    for (uint32_t i = 0; i < count; ++i)
        numbers.push_back(ReadUInt32(atom + kEmptySize + kEntrySize * i));
    return numbers;
}

KTAVResult CStssAtom::SetSyncSampleList(uint8_t* atom, const std::deque<uint32_t>& sampleNumbers, uint32_t room,
                                        bool sizeOnly) {
    return WriteTableInPlace(atom, sampleNumbers.size(), kEmptySize, kEntrySize, kCountOffset, room, sizeOnly,
                             [&sampleNumbers](uint8_t* out) {
                                 for (const uint32_t number : sampleNumbers) {
                                     WriteUInt32(out, number);
                                     out += kEntrySize;
                                 }
                             });
}
