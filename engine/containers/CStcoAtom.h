#pragma once

#include <deque>
#include <vector>

#include "engine/containers/CQtAtom.h"
#include "engine/containers/MP4ChunkEntry.h"

// The chunk-offset table: 'stco' with 32-bit offsets, or 'co64' with 64-bit
// ones. An 'stco' turns into 'co64' when an offset beyond 32 bits is added.
class CStcoAtom : public CQtAtom {
public:
    explicit CStcoAtom(bool is64Bit);

    // Ok; ErrInsufficientMemory when the atom would pass 32 bits.
    KTAVResult AddChunkOffset(uint64_t offset);
    bool Is64Bit() const { return mIs64Bit; }

    // An empty 'stco' of own size 16.
    void ClearChildren() override;
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // The own size of an empty chunk-offset atom.
    static uint32_t GetFixedSize() { return 16; }

    // The offsets of a serialised 'stco' or 'co64' ('co64' by its type field),
    // each as a chunk with start time -1. Entries are cut to what the atom's
    // size field holds; empty for a null or too short atom.
    static std::deque<MP4ChunkEntry> GetChunkOffsetList(const uint8_t* atom);
    // Rewrites the table of an atom inside a buffer with one offset per chunk
    // and fits it into its room (CQtAtom::ResizeInPlace), writing nothing when
    // it does not fit or on a dry run. ErrNullPointer for no atom;
    // ErrInvalidParameter for an offset beyond 32 bits in an 'stco', which
    // would come back as another offset; ErrInsufficientMemory for a table
    // beyond 32 bits.
    static KTAVResult SetChunkOffsetList(uint8_t* atom, const std::deque<MP4ChunkEntry>& chunks, uint32_t room,
                                         bool dryRun);

private:
    std::vector<uint64_t> mOffsets;
    bool mIs64Bit;
};
