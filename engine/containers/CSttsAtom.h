#pragma once

#include <deque>

#include "engine/containers/CSampleTableAtom.h"
#include "engine/containers/MP4SttsEntry.h"

// 'stts', time to sample: (sample count, sample delta) entries of 8 bytes
// behind the entry count at byte 12.
class CSttsAtom : public CSampleTableAtom {
public:
    CSttsAtom();

    KTAVResult AddEntry(uint32_t sampleCount, uint32_t sampleDelta);

    // The own size of an empty atom: 16.
    static uint32_t GetEmptySize();

    // Readers of a serialised 'stts'; they keep inside its size field (a count
    // is cut to the entries the size holds), a null or too short atom reads as
    // empty.
    static std::deque<MP4SttsEntry> ReadEntries(const uint8_t* atom);
    // The delta of entry index, or -1 when there is no such entry.
    static int64_t GetSampleDelta(const uint8_t* atom, uint32_t index);

    // One entry per list entry, written in place and fitted into the room
    // (CQtAtom::ResizeInPlace). Nothing is written with sizeOnly or when the
    // table does not fit (ErrInsufficientMemory). ErrNullPointer for no atom.
    static KTAVResult SetDeltaList(uint8_t* atom, const std::deque<MP4SttsEntry>& entries, uint32_t room,
                                   bool sizeOnly);
};
