/*
 * Stores sample-to-chunk runs and converts between the stored form, where an entry stands for a
 * run of chunks, and an expanded map with one entry per chunk. A reader of the whole table calls
 * ReadChunkMap and then ExtendChunkMap, because the stored entries don't say where the last run
 * ends. SetItemList writes whichever form it is given.
 */
#include "engine/containers/CStscAtom.h"

namespace {

constexpr uint32_t kEmptySize = 16;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kCountOffset = 12;

MP4StscEntry EntryAt(const uint8_t* atom, uint32_t index) {
    // No bounds check here: index must be below the StoredEntries result for the same atom.
    const uint8_t* entry = atom + kEmptySize + kEntrySize * index;
    return {CQtAtom::ReadUInt32(entry), CQtAtom::ReadUInt32(entry + 4), CQtAtom::ReadUInt32(entry + 8)};
}

}  // namespace

CStscAtom::CStscAtom() : CSampleTableAtom("stsc", kEmptySize, kEntrySize) {}

KTAVResult CStscAtom::AddEntry(uint32_t firstChunk, uint32_t samplesPerChunk, uint32_t sampleDescriptionIndex) {
    const uint32_t words[] = {firstChunk, samplesPerChunk, sampleDescriptionIndex};
    return AppendEntry(words);
}

uint32_t CStscAtom::GetEmptySize() { return kEmptySize; }

std::deque<MP4StscEntry> CStscAtom::ReadEntries(const uint8_t* atom) {
    std::deque<MP4StscEntry> entries;
    const uint32_t count = StoredEntries(atom, kCountOffset, kEmptySize, kEntrySize);
    for (uint32_t i = 0; i < count; ++i)
        entries.push_back(EntryAt(atom, i));
    return entries;
}

std::deque<MP4StscEntry> CStscAtom::ReadChunkMap(const uint8_t* atom, uint32_t chunkCount) {
    std::deque<MP4StscEntry> map;
    const uint32_t count = StoredEntries(atom, kCountOffset, kEmptySize, kEntrySize);
    // First chunk 0 lets an initial entry for chunk 1 pass the growth test and leaves no gap to
    // fill before it.
    MP4StscEntry previous{0, 1, 1};
    for (uint32_t i = 0; i < count && map.size() < chunkCount; ++i) {
        const MP4StscEntry entry = EntryAt(atom, i);
        if ((i == 0 && entry.fFirstChunk != 1) || entry.fFirstChunk <= previous.fFirstChunk)
            break;
        // The chunks between two entries repeat the earlier one; a first chunk
        // beyond the chunk count is not reached.
        for (uint32_t chunk = previous.fFirstChunk + 1; chunk < entry.fFirstChunk && map.size() < chunkCount; ++chunk)
            map.push_back({chunk, previous.fSamplesPerChunk, previous.fSampleDescriptionIndex});
        // Stored entries (1, 3, 1) and (4, 2, 1) give chunks 1 to 3 with 3 samples and chunk 4
        // with 2. With a chunkCount of 2 the map stops after chunk 2.
        if (map.size() < chunkCount)
            map.push_back(entry);
        previous = entry;
    }
    return map;
}

bool CStscAtom::ExtendChunkMap(std::deque<MP4StscEntry>& map, uint32_t chunkCount) {
    if (map.size() == chunkCount)
        return true;
    // The last first chunk must equal the map's size, which a list of unexpanded runs normally
    // fails: (1, 3, 1), (4, 2, 1) has size 2 but ends at chunk 4.
    if (map.empty() || map.size() > chunkCount || map.back().fFirstChunk != map.size())
        return false;
    const MP4StscEntry last = map.back();
    // The test against 0 ends the loop when chunkCount is the largest 32-bit value and chunk wraps
    // round.
    for (uint32_t chunk = static_cast<uint32_t>(map.size()) + 1; chunk <= chunkCount && chunk != 0; ++chunk)
        map.push_back({chunk, last.fSamplesPerChunk, last.fSampleDescriptionIndex});
    return true;
}

uint32_t CStscAtom::CountSamples(const std::deque<MP4StscEntry>& map) {
    uint32_t samples = 0;
    // Counts an entry once, however many chunks its run covers: a stored run of three chunks with
    // 5 samples adds 5, not 15, so a table total needs the expanded map.
    for (const MP4StscEntry& entry : map)
        samples += entry.fSamplesPerChunk;
    return samples;
}

KTAVResult CStscAtom::SetItemList(uint8_t* atom, const std::deque<MP4StscEntry>& entries, uint32_t room,
                                  bool sizeOnly) {
    return WriteTableInPlace(atom, entries.size(), kEmptySize, kEntrySize, kCountOffset, room, sizeOnly,
                             [&entries](uint8_t* out) {
                                 for (const MP4StscEntry& entry : entries) {
                                     WriteUInt32(out, entry.fFirstChunk);
                                     WriteUInt32(out + 4, entry.fSamplesPerChunk);
                                     WriteUInt32(out + 8, entry.fSampleDescriptionIndex);
                                     out += kEntrySize;
                                 }
                             });
}
