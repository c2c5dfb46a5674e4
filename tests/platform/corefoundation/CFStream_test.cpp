/*
 * Exercises read and write streams over memory, over a pipe and from a script. They share one
 * contract: a stream must be opened first, a transfer may be shorter than asked, 0 from a read
 * means the end, and -1 means failure.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "platform/corefoundation/CFStream.h"
#include "platform/corefoundation/testing/CFStreamTesting.h"

TEST(CFStream, MemoryReadStreamEndsAtItsBytes)
{
    const UInt8 bytes[5] = {1, 2, 3, 4, 5};
    // The stream reads straight from this array, which must therefore outlive it.
    CFReadStreamRef stream = CFReadStreamCreateWithBytesNoCopy(nullptr, bytes, 5, nullptr);
    UInt8 got[4] = {};
    EXPECT_EQ(CFReadStreamRead(stream, got, 4), -1);  // not open yet
    ASSERT_TRUE(CFReadStreamOpen(stream));
    EXPECT_FALSE(CFReadStreamOpen(stream));
    EXPECT_EQ(CFGetTypeID(stream), CFReadStreamGetTypeID());
    EXPECT_EQ(CFReadStreamRead(stream, got, 4), 4);
    // Four of the five bytes are gone, so one is left. It overwrites got[0] and leaves the rest of
    // the array as it was.
    EXPECT_EQ(CFReadStreamRead(stream, got, 4), 1);
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(CFReadStreamRead(stream, got, 4), 0);
    EXPECT_EQ(CFReadStreamGetStatus(stream), kCFStreamStatusAtEnd);
    CFReadStreamClose(stream);
    EXPECT_EQ(CFReadStreamRead(stream, got, 4), -1);
    CFRelease(stream);
}

TEST(CFStream, BufferWriteStreamFailsWhenFull)
{
    UInt8 buffer[3] = {};
    CFWriteStreamRef stream = CFWriteStreamCreateWithBuffer(nullptr, buffer, 3);
    ASSERT_TRUE(CFWriteStreamOpen(stream));
    EXPECT_FALSE(CFReadStreamOpen(stream));  // a write stream is not a read stream
    const UInt8 bytes[4] = {7, 8, 9, 10};
    EXPECT_EQ(CFWriteStreamWrite(stream, bytes, 2), 2);
    // Two of the three places are taken, so one of these two bytes fits. The next write finds no
    // room and puts the stream into the error state.
    EXPECT_EQ(CFWriteStreamWrite(stream, bytes + 2, 2), 1);
    EXPECT_EQ(CFWriteStreamWrite(stream, bytes, 1), -1);
    EXPECT_EQ(CFWriteStreamGetStatus(stream), kCFStreamStatusError);
    EXPECT_EQ(buffer[2], 9);
    CFRelease(stream);
    EXPECT_EQ(CFWriteStreamWrite(nullptr, bytes, 1), -1);
}

TEST(CFStream, DescriptorStreamsAndTheScriptedStream)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    CFReadStreamRef in = nullptr;
    CFWriteStreamRef out = nullptr;
    // fds[1] is the writing end of the pipe and fds[0] the reading end, so a single direction is
    // requested for each.
    CFStreamCreatePairWithSocket(nullptr, fds[1], nullptr, &out);
    CFStreamCreatePairWithSocket(nullptr, fds[0], &in, nullptr);
    ASSERT_TRUE(CFWriteStreamOpen(out) && CFReadStreamOpen(in));
    const UInt8 bytes[3] = {1, 2, 3};
    EXPECT_EQ(CFWriteStreamWrite(out, bytes, 3), 3);
    UInt8 got[3] = {};
    EXPECT_EQ(CFReadStreamRead(in, got, 3), 3);
    EXPECT_EQ(got[2], 3);
    CFRelease(in);
    CFRelease(out);
    ::close(fds[0]);
    ::close(fds[1]);

    // Three writes give 0, then 2, then -1. A caller must cope with all three, and mTaken keeps
    // just the two accepted bytes.
    CFTestingScriptedWriteStream* scripted = CFTestingCreateScriptedWriteStream(1, 2, 1);
    CFWriteStreamOpen(scripted);
    EXPECT_EQ(CFWriteStreamWrite(scripted, bytes, 3), 0);
    EXPECT_EQ(CFWriteStreamWrite(scripted, bytes, 3), 2);
    EXPECT_EQ(CFWriteStreamWrite(scripted, bytes, 3), -1);
    EXPECT_EQ(scripted->mTaken, (std::vector<UInt8>{1, 2}));
    CFRelease(scripted);
}
