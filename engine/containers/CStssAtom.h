#pragma once

#include <deque>

#include "engine/containers/CSampleTableAtom.h"

// 'stss', sync samples: the 1-based numbers of the key samples, 4 bytes each
// behind the entry count at byte 12.
class CStssAtom : public CSampleTableAtom {
public:
    CStssAtom();

    KTAVResult AddEntry(uint32_t sampleNumber);

    // The own size of an empty atom: 16.
    static uint32_t GetEmptySize();

    // The sample numbers of a serialised 'stss', cut to what its size field
    // holds; empty for a null or too short atom.
    static std::deque<uint32_t> ReadEntries(const uint8_t* atom);
    // The in-place writer, as CSttsAtom::SetDeltaList.
    static KTAVResult SetSyncSampleList(uint8_t* atom, const std::deque<uint32_t>& sampleNumbers, uint32_t room,
                                        bool sizeOnly);
};
