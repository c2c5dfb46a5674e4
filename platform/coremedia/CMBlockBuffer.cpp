/*
 * Builds block buffers from memory, joins them by reference and reads them as one run of bytes. A
 * buffer is a list of pieces, each a window on a shared block, so appending or slicing moves no
 * bytes; copying happens in CMBlockBufferCopyDataBytes and when CMBlockBufferCreateContiguous has
 * to merge several pieces. Offsets count across all pieces in order, and Slice translates them
 * into block positions. The create calls hand the caller a new object through the output pointer.
 */
#include "platform/coremedia/CMBlockBuffer.h"

#include "platform/coremedia/CMBlockBufferObject.h"

#include <cstdlib>
#include <cstring>
#include <memory>

CFTypeID CMBlockBufferGetTypeID()
{
    return 300;
}

CMBlockBufferRef CMBlockBufferRetain(CMBlockBufferRef buffer)
{
    if (buffer != nullptr)
        buffer->Retain();
    return buffer;
}

OSStatus CMBlockBufferCreateEmpty(CFAllocatorRef, uint32_t, CMBlockBufferFlags, CMBlockBufferRef* blockBufferOut)
{
    if (blockBufferOut == nullptr)
        return kCMBlockBufferBadPointerParameterErr;
    *blockBufferOut = new CMBlockBufferObject();
    return kCMBlockBufferNoErr;
}

OSStatus CMBlockBufferCreateWithMemoryBlock(CFAllocatorRef, void* memoryBlock, size_t blockLength,
                                            CFAllocatorRef blockAllocator, const CMBlockBufferCustomBlockSource*,
                                            size_t offsetToData, size_t dataLength, CMBlockBufferFlags,
                                            CMBlockBufferRef* blockBufferOut)
{
    if (blockBufferOut == nullptr)
        return kCMBlockBufferBadPointerParameterErr;
    *blockBufferOut = nullptr;
    // The first test keeps the subtraction from wrapping. With a block of 100 bytes and offset 60,
    // a length of 40 passes and 41 fails.
    if (offsetToData > blockLength || dataLength > blockLength - offsetToData)
        return kCMBlockBufferBadLengthParameterErr;
    auto block = std::make_shared<CMBlockBufferObject::Block>();
    block->size = blockLength;
    if (memoryBlock == nullptr) {
        // malloc(0) may return null, which would look like a failure, so an empty block asks for
        // one byte.
        block->data = static_cast<uint8_t*>(std::malloc(blockLength > 0 ? blockLength : 1));
        if (block->data == nullptr)
            return kCMBlockBufferBlockAllocationFailedErr;
        block->owned = true;
    } else {
        block->data = static_cast<uint8_t*>(memoryBlock);
        // kCFAllocatorNull leaves the memory with the caller, who must keep it alive while any
        // buffer refers to it. Otherwise the block takes it over and ends it with std::free, so it
        // must come from malloc.
        block->owned = blockAllocator != kCFAllocatorNull;
    }
    auto* buffer = new CMBlockBufferObject();
    // For a data length of 0 Append drops the piece, leaving an empty buffer, and the block goes
    // away with the temporary.
    buffer->Append(CMBlockBufferObject::Piece{std::move(block), offsetToData, dataLength});
    *blockBufferOut = buffer;
    return kCMBlockBufferNoErr;
}

OSStatus CMBlockBufferAppendBufferReference(CMBlockBufferRef target, CMBlockBufferRef source, size_t offsetToData,
                                            size_t dataLength, CMBlockBufferFlags)
{
    if (target == nullptr || source == nullptr)
        return kCMBlockBufferBadPointerParameterErr;
    const size_t total = source->GetLength();
    // An offset at the very end is refused unless the source is empty; appending an empty source
    // from offset 0 with length 0 succeeds and adds nothing.
    if (offsetToData > total || (offsetToData == total && total > 0))
        return kCMBlockBufferBadOffsetParameterErr;
    // Length 0 means everything from the offset on: with 10 bytes and offset 4 it becomes 6.
    if (dataLength == 0)
        dataLength = total - offsetToData;
    if (dataLength > total - offsetToData)
        return kCMBlockBufferBadLengthParameterErr;
    // Slice returns its own list, so a buffer can be appended to itself without the loop walking a
    // list that grows. The target shares the source's blocks, and later writes to those bytes show
    // in both.
    for (const CMBlockBufferObject::Piece& piece : source->Slice(offsetToData, dataLength))
        target->Append(piece);
    return kCMBlockBufferNoErr;
}

OSStatus CMBlockBufferCreateContiguous(CFAllocatorRef, CMBlockBufferRef source, CFAllocatorRef,
                                       const CMBlockBufferCustomBlockSource*, size_t offsetToData, size_t dataLength,
                                       CMBlockBufferFlags, CMBlockBufferRef* blockBufferOut)
{
    if (blockBufferOut == nullptr || source == nullptr)
        return kCMBlockBufferBadPointerParameterErr;
    *blockBufferOut = nullptr;
    const size_t total = source->GetLength();
    if (total == 0)
        return kCMBlockBufferEmptyBBufErr;
    if (offsetToData >= total)
        return kCMBlockBufferBadOffsetParameterErr;
    if (dataLength == 0)
        dataLength = total - offsetToData;
    if (dataLength > total - offsetToData)
        return kCMBlockBufferBadLengthParameterErr;
    const std::vector<CMBlockBufferObject::Piece> slice = source->Slice(offsetToData, dataLength);
    auto* buffer = new CMBlockBufferObject();
    // A range inside one piece is already contiguous, so the new buffer shares that memory. Only a
    // range across pieces gets a block of its own, independent of later changes to the source.
    if (slice.size() == 1) {
        buffer->Append(slice.front());
    } else {
        auto block = std::make_shared<CMBlockBufferObject::Block>();
        block->data = static_cast<uint8_t*>(std::malloc(dataLength));
        if (block->data == nullptr) {
            // Drops the buffer made above, which would otherwise leak on this early return.
            buffer->Release();
            return kCMBlockBufferBlockAllocationFailedErr;
        }
        block->size = dataLength;
        block->owned = true;
        // Counts the bytes written so far: for pieces of 4 and 6 bytes the copies land at 0 and 4,
        // and it ends at dataLength.
        size_t at = 0;
        for (const CMBlockBufferObject::Piece& piece : slice) {
            std::memcpy(block->data + at, piece.block->data + piece.offset, piece.length);
            at += piece.length;
        }
        buffer->Append(CMBlockBufferObject::Piece{std::move(block), 0, dataLength});
    }
    *blockBufferOut = buffer;
    return kCMBlockBufferNoErr;
}

size_t CMBlockBufferGetDataLength(CMBlockBufferRef buffer)
{
    return buffer != nullptr ? buffer->GetLength() : 0;
}

bool CMBlockBufferIsRangeContiguous(CMBlockBufferRef buffer, size_t offset, size_t length)
{
    if (buffer == nullptr)
        return false;
    // Length 0 again means the rest. An offset at or past the end leaves it 0, which yields no
    // piece and so the answer false.
    if (length == 0)
        length = buffer->GetLength() > offset ? buffer->GetLength() - offset : 0;
    // Counts pieces and does not compare addresses. With pieces of 4 and 6 bytes, offset 1 and
    // length 3 stay in the first, while offset 2 and length 4 touch both and give false.
    return buffer->Slice(offset, length).size() == 1;
}

OSStatus CMBlockBufferGetDataPointer(CMBlockBufferRef buffer, size_t offset, size_t* lengthAtOffsetOut,
                                     size_t* totalLengthOut, char** dataPointerOut)
{
    if (buffer == nullptr)
        return kCMBlockBufferBadPointerParameterErr;
    const size_t total = buffer->GetLength();
    if (offset >= total)
        return kCMBlockBufferBadOffsetParameterErr;
    // The offset lies below the total and stored pieces are never empty, so one byte is found and
    // front() is valid.
    const std::vector<CMBlockBufferObject::Piece> slice = buffer->Slice(offset, 1);
    const CMBlockBufferObject::Piece& first = slice.front();
    // How far the piece holding offset goes on.
    size_t start = 0;
    size_t remaining = 0;
    for (const CMBlockBufferObject::Piece& piece : buffer->GetPieces()) {
        // With pieces of 4 and 6 bytes and offset 5, the first piece ends at 4 and is passed over;
        // the second ends at 10, so 5 bytes remain.
        if (offset < start + piece.length) {
            remaining = start + piece.length - offset;
            break;
        }
        start += piece.length;
    }
    if (lengthAtOffsetOut != nullptr)
        *lengthAtOffsetOut = remaining;
    if (totalLengthOut != nullptr)
        *totalLengthOut = total;
    // The pointer is borrowed: it takes no reference, so the caller has to keep the buffer, or
    // another one sharing the block, while using it.
    if (dataPointerOut != nullptr)
        *dataPointerOut = reinterpret_cast<char*>(first.block->data + first.offset);
    return kCMBlockBufferNoErr;
}

OSStatus CMBlockBufferCopyDataBytes(CMBlockBufferRef buffer, size_t offsetToData, size_t dataLength, void* destination)
{
    if (buffer == nullptr || destination == nullptr)
        return kCMBlockBufferBadPointerParameterErr;
    // Length 0 here copies nothing instead of meaning the rest, and an offset equal to the total
    // is then accepted.
    if (offsetToData > buffer->GetLength() || dataLength > buffer->GetLength() - offsetToData)
        return kCMBlockBufferBadLengthParameterErr;
    size_t at = 0;
    for (const CMBlockBufferObject::Piece& piece : buffer->Slice(offsetToData, dataLength)) {
        std::memcpy(static_cast<uint8_t*>(destination) + at, piece.block->data + piece.offset, piece.length);
        at += piece.length;
    }
    return kCMBlockBufferNoErr;
}
