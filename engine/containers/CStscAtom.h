#pragma once

#include <deque>

#include "engine/containers/CSampleTableAtom.h"
#include "engine/containers/MP4StscEntry.h"

// 'stsc', sample to chunk: (first chunk, samples per chunk, sample
// description index) entries of 12 bytes behind the entry count at byte 12.
class CStscAtom : public CSampleTableAtom {
public:
    CStscAtom();

    KTAVResult AddEntry(uint32_t firstChunk, uint32_t samplesPerChunk, uint32_t sampleDescriptionIndex);

    // The own size of an empty atom: 16.
    static uint32_t GetEmptySize();

    // The entries of a serialised 'stsc' as stored, cut to what its size
    // field holds; empty for a null or too short atom.
    static std::deque<MP4StscEntry> ReadEntries(const uint8_t* atom);
    // The entries expanded to one per chunk, chunks 1 up to the last stored
    // first chunk but never past chunkCount (the chunk-offset table's count:
    // a hostile first chunk near 2^32 would otherwise expand to billions of
    // entries and exhaust memory).
    // Reading stops at a first entry that is not chunk 1 and at a first chunk
    // that does not grow; the map built so far is the result.
    static std::deque<MP4StscEntry> ReadChunkMap(const uint8_t* atom, uint32_t chunkCount);
    // Extends an expanded map to chunkCount chunks with its last entry's
    // values. True when the map then has one entry per chunk; false, leaving
    // it unchanged, for an empty map, one longer than chunkCount or one whose
    // last entry is not its own chunk number.
    static bool ExtendChunkMap(std::deque<MP4StscEntry>& map, uint32_t chunkCount);
    // The samples of all entries (32-bit sum).
    static uint32_t CountSamples(const std::deque<MP4StscEntry>& map);
    // The in-place writer, as CSttsAtom::SetDeltaList: one stored entry per
    // list entry, so an expanded map is written expanded.
    static KTAVResult SetItemList(uint8_t* atom, const std::deque<MP4StscEntry>& entries, uint32_t room,
                                  bool sizeOnly);
};
