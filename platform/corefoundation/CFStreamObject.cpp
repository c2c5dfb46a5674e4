/*
 * Guards every transfer with a one-way state: a stream opens once, and after its end, an error or
 * a close it moves no more bytes, nor can Open bring it back.
 */
#include "platform/corefoundation/CFStreamObject.h"

bool CFStreamObject::Open()
{
    if (mStatus != kCFStreamStatusNotOpen)
        return false;
    mStatus = kCFStreamStatusOpen;
    return true;
}

void CFStreamObject::Close()
{
    mStatus = kCFStreamStatusClosed;
}

CFIndex CFStreamObject::Read(UInt8* buffer, CFIndex length)
{
    if (!mReadable || mStatus != kCFStreamStatusOpen || length < 0 || (length > 0 && !buffer))
        return -1;
    const CFIndex got = ReadBytes(buffer, length);
    // Only a non-empty request that yields 0 means the end; a zero-length read that yields 0
    // leaves the stream open.
    if (got < 0)
        mStatus = kCFStreamStatusError;
    else if (got == 0 && length > 0)
        mStatus = kCFStreamStatusAtEnd;
    return got;
}

CFIndex CFStreamObject::Write(const UInt8* buffer, CFIndex length)
{
    if (mReadable || mStatus != kCFStreamStatusOpen || length < 0 || (length > 0 && !buffer))
        return -1;
    const CFIndex taken = WriteBytes(buffer, length);
    if (taken < 0)
        mStatus = kCFStreamStatusError;
    return taken;
}

// A kind overrides just the directions it supports; the other one fails here.
CFIndex CFStreamObject::ReadBytes(UInt8*, CFIndex)
{
    return -1;
}

CFIndex CFStreamObject::WriteBytes(const UInt8*, CFIndex)
{
    return -1;
}
