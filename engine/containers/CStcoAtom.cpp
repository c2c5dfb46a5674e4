/*
 * Builds a chunk-offset table in memory, and separately reads or rewrites one that is already
 * serialised in a buffer. The object keeps its offsets as 64-bit values and picks the stored width
 * when writing, so it can widen midway. The static functions use no object state: they take the
 * width from the atom's type field and leave that type as it is.
 */
#include "engine/containers/CStcoAtom.h"

#include <algorithm>
#include <limits>

#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

constexpr uint32_t kFixedSize = 16;

// Reads bytes 4 to 7, so the size or null check in the calling function has to come first.
bool IsCo64(const uint8_t* atom) { return CQtAtom::ReadUInt32(atom + 4) == CQtAtom::MakeType("co64", false); }

}  // namespace

CStcoAtom::CStcoAtom(bool is64Bit) : CQtAtom(is64Bit ? "co64" : "stco"), mIs64Bit(is64Bit) {
    AddToOwnSize(kFixedSize - 8);
}

KTAVResult CStcoAtom::AddChunkOffset(uint64_t offset) {
    const bool widen = !mIs64Bit && offset > std::numeric_limits<uint32_t>::max();
    // Widening costs 4 more bytes for each offset already held, plus 8 for the new one. With three
    // 32-bit offsets the own size 28 grows by 20 to 48, which is 16 + 4 × 8. The new offset must
    // not be in mOffsets yet.
    const uint64_t growth = (widen ? 4 * uint64_t{mOffsets.size()} : 0) + ((mIs64Bit || widen) ? 8 : 4);
    if (widen) {
        mIs64Bit = true;
        SetType(MakeType("co64", false));
    }
    // An own size past 32 bits marks the atom oversized: it then refuses to
    // serialise.
    AddToOwnSize(growth);
    mOffsets.push_back(offset);
    return KTAVResult::Ok;
}

void CStcoAtom::ClearChildren() {
    mOffsets.clear();
    // Also applies to an atom constructed as 'co64'; it widens again when a large offset is added.
    mIs64Bit = false;
    SetType(MakeType("stco", false));
    SetOwnSize(kFixedSize);
}

KTAVResult CStcoAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, 0);
    WriteUInt32(destination + 4, static_cast<uint32_t>(mOffsets.size()));
    uint8_t* out = destination + 8;
    for (const uint64_t offset : mOffsets) {
        if (mIs64Bit) {
            WriteUInt64(out, offset);
            out += 8;
        } else {
            WriteUInt32(out, static_cast<uint32_t>(offset));
            out += 4;
        }
    }
    *length = static_cast<uint32_t>(out - destination);
    return KTAVResult::Ok;
}

std::deque<MP4ChunkEntry> CStcoAtom::GetChunkOffsetList(const uint8_t* atom) {
    std::deque<MP4ChunkEntry> chunks;
    const uint32_t size = SizeField(atom);
    if (size < kFixedSize)
        return chunks;
    const uint32_t entrySize = IsCo64(atom) ? 8 : 4;
    // A 'co64' of size 40 holds (40 - 16) / 8 = 3 offsets, so a stored count of 5 is cut to 3.
    const uint32_t count = std::min(ReadUInt32(atom + 12), (size - kFixedSize) / entrySize);
    const uint8_t* in = atom + kFixedSize;
    for (uint32_t i = 0; i < count; ++i, in += entrySize)
        chunks.push_back({-1, entrySize == 8 ? ReadUInt64(in) : ReadUInt32(in)});
    return chunks;
}

KTAVResult CStcoAtom::SetChunkOffsetList(uint8_t* atom, const std::deque<MP4ChunkEntry>& chunks, uint32_t room,
                                         bool dryRun) {
    if (atom == nullptr)
        return KTAVResult::ErrNullPointer;
    const bool wide = IsCo64(atom);
    const uint32_t entrySize = wide ? 8 : 4;
    const uint64_t required = kFixedSize + uint64_t{entrySize} * chunks.size();
    if (required > std::numeric_limits<uint32_t>::max())
        return KTAVResult::ErrInsufficientMemory;
    // The whole list is checked before the table is touched, so one offset that is too large
    // leaves the atom as it was.
    if (!wide) {
        for (const MP4ChunkEntry& chunk : chunks) {
            if (chunk.fFileOffset > std::numeric_limits<uint32_t>::max()) {
                KTAVAssertionFailed();
                return KTAVResult::ErrInvalidParameter;
            }
        }
    }
    // Passing true only tests the fit; the closing call with false applies the new size once
    // entries and count are in place.
    KTAVResult fits = ResizeInPlace(atom, static_cast<uint32_t>(required), room, true);
    if (!fits.Succeeded() || dryRun)
        return fits;
    uint8_t* out = atom + kFixedSize;
    for (const MP4ChunkEntry& chunk : chunks) {
        if (wide)
            WriteUInt64(out, chunk.fFileOffset);
        else
            WriteUInt32(out, static_cast<uint32_t>(chunk.fFileOffset));
        out += entrySize;
    }
    WriteUInt32(atom + 12, static_cast<uint32_t>(chunks.size()));
    return ResizeInPlace(atom, static_cast<uint32_t>(required), room, false);
}
