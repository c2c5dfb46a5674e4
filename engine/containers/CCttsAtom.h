#pragma once

#include <vector>

#include "engine/containers/CQtAtom.h"

// 'ctts', the composition offsets of a track, run-length coded as samples
// arrive: (sample count, signed offset) entries.
class CCttsAtom : public CQtAtom {
public:
    CCttsAtom();

    // Samples with the offset of the last entry join it; any other offset
    // starts an entry. ErrInsufficientMemory when the atom would pass 32 bits.
    KTAVResult AddSample(uint32_t sampleCount, int32_t offset);
    // The smallest and largest offset; 2,147,483,647 and -2,147,483,648 for an
    // empty table.
    KTAVResult GetOffsetRange(int32_t& minimum, int32_t& maximum) const;
    // Adds delta to every offset (two's-complement wrap).
    KTAVResult ShiftOffsets(int32_t delta);
    // Takes back the last sample added (a sample that could not be stored).
    void RemoveLastSample();

    // Removes every entry; own size back to 16.
    void ClearChildren() override;
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    struct Entry {
        uint32_t sampleCount;
        int32_t offset;
    };
    std::vector<Entry> mEntries;
};
