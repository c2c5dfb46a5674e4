/*
 * Implements the C-style stream calls over private stream kinds for reading memory, writing
 * memory, and reading or writing a descriptor. A create call makes the object, the open call must
 * then succeed, and each read or write passes through the CFStreamObject base, which checks the
 * state before the kind's ReadBytes or WriteBytes runs. The memory kinds track their position in
 * an offset; the descriptor kind leaves it to the system.
 */
#include "platform/corefoundation/CFStream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/corefoundation/CFStreamObject.h"

namespace {

class CFMemoryReadStream final : public CFStreamObject {
public:
    CFMemoryReadStream(const UInt8* bytes, CFIndex length) : CFStreamObject(true), mBytes(bytes), mLength(length) {}

protected:
    CFIndex ReadBytes(UInt8* buffer, CFIndex length) override
    {
        // The request is cut to what is left: with 10 bytes, offset 8 and a request for 5, n is 2.
        // The next non-empty read gets 0, which the base turns into the at-end status.
        const CFIndex n = length < mLength - mOffset ? length : mLength - mOffset;
        if (n > 0)
            std::memcpy(buffer, mBytes + mOffset, static_cast<size_t>(n));
        mOffset += n;
        return n;
    }

private:
    const UInt8* mBytes;
    CFIndex mLength;
    CFIndex mOffset = 0;
};

class CFMemoryWriteStream final : public CFStreamObject {
public:
    CFMemoryWriteStream(UInt8* buffer, CFIndex capacity) : CFStreamObject(false), mBuffer(buffer), mCapacity(capacity)
    {
    }

protected:
    CFIndex WriteBytes(const UInt8* buffer, CFIndex length) override
    {
        // A full buffer is an error only for a non-empty write. A write that fits in part takes
        // what fits and returns the shorter count, so callers must check it.
        if (length > 0 && mOffset >= mCapacity)
            return -1;
        const CFIndex n = length < mCapacity - mOffset ? length : mCapacity - mOffset;
        if (n > 0)
            std::memcpy(mBuffer + mOffset, buffer, static_cast<size_t>(n));
        mOffset += n;
        return n;
    }

private:
    UInt8* mBuffer;
    CFIndex mCapacity;
    CFIndex mOffset = 0;
};

class CFDescriptorStream final : public CFStreamObject {
public:
    CFDescriptorStream(int fd, bool readable) : CFStreamObject(readable), mFd(fd) {}

protected:
    CFIndex ReadBytes(UInt8* buffer, CFIndex length) override
    {
        ssize_t n;
        // A signal can interrupt the call before any byte moves; the call is then repeated instead
        // of being reported as an error.
        do {
            n = ::read(mFd, buffer, static_cast<size_t>(length));
        } while (n < 0 && errno == EINTR);
        return n < 0 ? -1 : static_cast<CFIndex>(n);
    }
    CFIndex WriteBytes(const UInt8* buffer, CFIndex length) override
    {
        ssize_t n;
        do {
            n = ::write(mFd, buffer, static_cast<size_t>(length));
        } while (n < 0 && errno == EINTR);
        // A non-blocking descriptor that cannot take bytes now gives 0, which leaves the stream
        // open for a retry; -1 would put it in the error state, where later writes are refused.
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        return static_cast<CFIndex>(n);
    }

private:
    int mFd;
};

}  // namespace

CFTypeID CFReadStreamGetTypeID()
{
    return 38;
}

CFTypeID CFWriteStreamGetTypeID()
{
    return 39;
}

CFReadStreamRef CFReadStreamCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                                  CFAllocatorRef)
{
    if (length < 0 || (length > 0 && !bytes))
        return nullptr;
    return new (std::nothrow) CFMemoryReadStream(bytes, length);
}

CFWriteStreamRef CFWriteStreamCreateWithBuffer(CFAllocatorRef, UInt8* buffer, CFIndex capacity)
{
    if (capacity < 0 || (capacity > 0 && !buffer))
        return nullptr;
    return new (std::nothrow) CFMemoryWriteStream(buffer, capacity);
}

void CFStreamCreatePairWithSocket(CFAllocatorRef, CFSocketNativeHandle sock, CFReadStreamRef* readStream,
                                  CFWriteStreamRef* writeStream)
{
    // Both streams use the one descriptor but keep separate open states. Either out pointer may be
    // null, and a failed allocation stores null.
    if (readStream)
        *readStream = new (std::nothrow) CFDescriptorStream(sock, true);
    if (writeStream)
        *writeStream = new (std::nothrow) CFDescriptorStream(sock, false);
}

Boolean CFReadStreamOpen(CFReadStreamRef stream)
{
    // The direction is checked at run time because both reference types name the same class, so
    // the compiler cannot catch a mix-up.
    return stream && stream->IsReadable() && stream->Open();
}

Boolean CFWriteStreamOpen(CFWriteStreamRef stream)
{
    return stream && !stream->IsReadable() && stream->Open();
}

void CFReadStreamClose(CFReadStreamRef stream)
{
    if (stream)
        stream->Close();
}

void CFWriteStreamClose(CFWriteStreamRef stream)
{
    if (stream)
        stream->Close();
}

CFStreamStatus CFReadStreamGetStatus(CFReadStreamRef stream)
{
    return stream ? stream->GetStatus() : kCFStreamStatusError;
}

CFStreamStatus CFWriteStreamGetStatus(CFWriteStreamRef stream)
{
    return stream ? stream->GetStatus() : kCFStreamStatusError;
}

CFIndex CFReadStreamRead(CFReadStreamRef stream, UInt8* buffer, CFIndex bufferLength)
{
    return stream ? stream->Read(buffer, bufferLength) : -1;
}

CFIndex CFWriteStreamWrite(CFWriteStreamRef stream, const UInt8* buffer, CFIndex bufferLength)
{
    return stream ? stream->Write(buffer, bufferLength) : -1;
}
