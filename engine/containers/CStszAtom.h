#pragma once

#include <deque>
#include <memory>

#include "engine/containers/CSampleTableAtom.h"
#include "engine/containers/MP4SampleSizes.h"

// 'stsz', sample sizes: the constant sample size at byte 12 (0: sizes vary),
// the sample count at byte 16 and one 4-byte size per sample behind it.
class CStszAtom : public CSampleTableAtom {
public:
    CStszAtom();

    KTAVResult AddEntry(uint32_t sampleSize);

    // The own size of an empty atom: 20.
    static uint32_t GetEmptySize();

    // Readers of a serialised 'stsz', kept inside its size field: the constant
    // sample size (0 for a null or too short atom) and the sizes, cut to what
    // the size field holds.
    static uint32_t GetConstantSampleSize(const uint8_t* atom);
    static std::deque<uint32_t> ReadEntries(const uint8_t* atom);
    // The same sizes left where the atom stores them, in a block that owner
    // keeps alive.
    static MP4SampleSizes ViewEntries(const uint8_t* atom, std::shared_ptr<const uint8_t> owner);
    // count samples of size, kept as the one value; empty when size is 0.
    static MP4SampleSizes MakeConstantSizes(uint32_t count, uint32_t size);
    // The in-place writer, as CSttsAtom::SetDeltaList; it also clears the
    // constant sample size, so that the written sizes are the ones read.
    static KTAVResult SetSampleSizeList(uint8_t* atom, const MP4SampleSizes& sizes, uint32_t room,
                                        bool sizeOnly);
};
