#pragma once

// Read and write streams of the Core Foundation stand-in: over memory and
// over file descriptors. Calls are synchronous; a stream must be opened
// before it moves bytes.

#include "platform/corefoundation/CFBase.h"

class CFStreamObject;
using CFReadStreamRef = CFStreamObject*;
using CFWriteStreamRef = CFStreamObject*;
using CFSocketNativeHandle = int;

enum CFStreamStatus : CFIndex {
    kCFStreamStatusNotOpen = 0,
    kCFStreamStatusOpen = 2,
    kCFStreamStatusAtEnd = 5,
    kCFStreamStatusClosed = 6,
    kCFStreamStatusError = 7,
};

CFTypeID CFReadStreamGetTypeID();
CFTypeID CFWriteStreamGetTypeID();

// Reads the bytes in place; they must outlive the stream.
CFReadStreamRef CFReadStreamCreateWithBytesNoCopy(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                                  CFAllocatorRef bytesDeallocator);
// Writes into the caller's buffer until it is full; then a write fails.
CFWriteStreamRef CFWriteStreamCreateWithBuffer(CFAllocatorRef allocator, UInt8* buffer, CFIndex capacity);
// Streams over a descriptor (a socket, pipe or file), not closed with the streams.
void CFStreamCreatePairWithSocket(CFAllocatorRef allocator, CFSocketNativeHandle sock, CFReadStreamRef* readStream,
                                  CFWriteStreamRef* writeStream);

Boolean CFReadStreamOpen(CFReadStreamRef stream);
Boolean CFWriteStreamOpen(CFWriteStreamRef stream);
void CFReadStreamClose(CFReadStreamRef stream);
void CFWriteStreamClose(CFWriteStreamRef stream);
CFStreamStatus CFReadStreamGetStatus(CFReadStreamRef stream);
CFStreamStatus CFWriteStreamGetStatus(CFWriteStreamRef stream);

// Bytes read, 0 at the end, -1 on error or when the stream is not open.
CFIndex CFReadStreamRead(CFReadStreamRef stream, UInt8* buffer, CFIndex bufferLength);
// Bytes taken, 0 when the stream cannot take bytes now, -1 on error or when
// the stream is not open.
CFIndex CFWriteStreamWrite(CFWriteStreamRef stream, const UInt8* buffer, CFIndex bufferLength);
