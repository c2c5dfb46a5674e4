/*
 * Keeps a buffer's ordered pieces and their total length, and cuts ranges out of them by sharing
 * blocks. A block is freed, if owned, when its last piece goes.
 */
#include "platform/coremedia/CMBlockBufferObject.h"

#include <algorithm>
#include <cstdlib>

CMBlockBufferObject::Block::~Block()
{
    if (owned)
        std::free(data);
}

void CMBlockBufferObject::Append(const Piece& piece)
{
    // Empty pieces are left out, so every stored piece covers at least one byte.
    if (piece.length == 0)
        return;
    mPieces.push_back(piece);
    mLength += piece.length;
}

std::vector<CMBlockBufferObject::Piece> CMBlockBufferObject::Slice(size_t offset, size_t length) const
{
    std::vector<Piece> slice;
    size_t start = 0;
    for (const Piece& piece : mPieces) {
        const size_t end = start + piece.length;
        // Keeps pieces that overlap the range. For pieces of 4 and 6 bytes, offset 2 and length 5
        // give the last 2 bytes of the first and the first 3 of the second.
        if (length > 0 && end > offset && start < offset + length) {
            const size_t from = std::max(offset, start);
            const size_t to = std::min(offset + length, end);
            slice.push_back(Piece{piece.block, piece.offset + (from - start), to - from});
        }
        start = end;
    }
    return slice;
}
