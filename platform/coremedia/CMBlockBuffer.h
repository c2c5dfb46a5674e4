#pragma once

// Block buffers of the CoreMedia stand-in: counted objects holding a run of
// bytes made of pieces. A piece either belongs to the buffer (made with the
// default block allocator, freed with free() when the last buffer that
// refers to it goes) or is the caller's (kCFAllocatorNull: never freed).

#include "platform/corefoundation/CFBase.h"

#include <cstddef>
#include <cstdint>

using OSStatus = int32_t;
using CMBlockBufferFlags = uint32_t;

class CMBlockBufferObject;
using CMBlockBufferRef = CMBlockBufferObject*;

struct CMBlockBufferCustomBlockSource;

inline constexpr OSStatus kCMBlockBufferNoErr = 0;
inline constexpr OSStatus kCMBlockBufferStructureAllocationFailedErr = -12700;
inline constexpr OSStatus kCMBlockBufferBlockAllocationFailedErr = -12701;
inline constexpr OSStatus kCMBlockBufferBadOffsetParameterErr = -12703;
inline constexpr OSStatus kCMBlockBufferBadLengthParameterErr = -12704;
inline constexpr OSStatus kCMBlockBufferBadPointerParameterErr = -12705;
inline constexpr OSStatus kCMBlockBufferEmptyBBufErr = -12706;

CFTypeID CMBlockBufferGetTypeID();
CMBlockBufferRef CMBlockBufferRetain(CMBlockBufferRef buffer);
OSStatus CMBlockBufferCreateEmpty(CFAllocatorRef structureAllocator, uint32_t subBlockCapacity,
                                  CMBlockBufferFlags flags, CMBlockBufferRef* blockBufferOut);
// Over memoryBlock (or a new block of blockLength bytes when it is null),
// offsetToData and dataLength inside it. The block is the buffer's with the
// default block allocator, the caller's with kCFAllocatorNull.
OSStatus CMBlockBufferCreateWithMemoryBlock(CFAllocatorRef structureAllocator, void* memoryBlock, size_t blockLength,
                                            CFAllocatorRef blockAllocator,
                                            const CMBlockBufferCustomBlockSource* customBlockSource,
                                            size_t offsetToData, size_t dataLength, CMBlockBufferFlags flags,
                                            CMBlockBufferRef* blockBufferOut);
// Appends dataLength bytes (0: all from offset) of the source's pieces; the
// pieces are shared, not copied.
OSStatus CMBlockBufferAppendBufferReference(CMBlockBufferRef target, CMBlockBufferRef source, size_t offsetToData,
                                            size_t dataLength, CMBlockBufferFlags flags);
// A buffer whose bytes lie in one piece: the source's piece when it has one,
// else a copy. dataLength 0 means everything from offsetToData.
OSStatus CMBlockBufferCreateContiguous(CFAllocatorRef structureAllocator, CMBlockBufferRef source,
                                       CFAllocatorRef blockAllocator,
                                       const CMBlockBufferCustomBlockSource* customBlockSource, size_t offsetToData,
                                       size_t dataLength, CMBlockBufferFlags flags, CMBlockBufferRef* blockBufferOut);
size_t CMBlockBufferGetDataLength(CMBlockBufferRef buffer);
bool CMBlockBufferIsRangeContiguous(CMBlockBufferRef buffer, size_t offset, size_t length);
// The bytes at offset: the pointer, how many follow in the same piece and
// the buffer's whole length (each out may be null).
// kCMBlockBufferBadOffsetParameterErr at or past the end.
OSStatus CMBlockBufferGetDataPointer(CMBlockBufferRef buffer, size_t offset, size_t* lengthAtOffsetOut,
                                     size_t* totalLengthOut, char** dataPointerOut);
// Copies length bytes from offset into destination.
OSStatus CMBlockBufferCopyDataBytes(CMBlockBufferRef buffer, size_t offsetToData, size_t dataLength,
                                    void* destination);
