#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/coremedia/CMBlockBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A block buffer: pieces of memory blocks, each a window on a block that is
// shared by every buffer referring to it.
class CMBlockBufferObject : public CFObject {
public:
    struct Block {
        uint8_t* data = nullptr;
        size_t size = 0;
        bool owned = false;
        ~Block();
    };
    struct Piece {
        std::shared_ptr<Block> block;
        size_t offset = 0;
        size_t length = 0;
    };

    CFTypeID GetTypeID() const override { return CMBlockBufferGetTypeID(); }

    void Append(const Piece& piece);
    // The pieces covering [offset, offset + length).
    std::vector<Piece> Slice(size_t offset, size_t length) const;
    const std::vector<Piece>& GetPieces() const { return mPieces; }
    size_t GetLength() const { return mLength; }

private:
    std::vector<Piece> mPieces;
    size_t mLength = 0;
};
