/*
 * Runs the file, descriptor and CFStream sockets against real files, pipes and scripted streams,
 * checking frame counts, result codes and positions. Byte patterns come from Ramp, where a byte's
 * value equals its offset, so a comparison also shows which part of the source was delivered.
 * ReadAt and WriteAt wrap a buffer in a request, run it on a socket and hand back the outcome as a
 * Transfer. A socket keeps its position between these calls, so the order of transfers within a
 * test matters: kSequential continues where the previous one stopped.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/corefoundation/CFStream.h"
#include "platform/corefoundation/testing/CFStreamTesting.h"
#include "portable-core/sockets/endpoints/CCFStreamPullSocket.h"
#include "portable-core/sockets/endpoints/CCFStreamPushSocket.h"
#include "portable-core/sockets/endpoints/CDataFILESocket.h"
#include "portable-core/sockets/endpoints/CDataFILESocketEndless.h"
#include "portable-core/sockets/endpoints/CDataFileSocket.h"
#include "portable-core/sockets/endpoints/CDataFildesPullSocket.h"
#include "portable-core/sockets/endpoints/CDataFildesPushSocket.h"
#include "tests/portable-core/sockets/SocketFixtures.h"
#include "tests/support/CTestTemporaryFolder.h"

using namespace socket_fixtures;

namespace {

// Starts from Int32Traits and changes only the frame size, so a test can choose how many bytes
// make up a frame.
CDataTraits BytesOf(int frameSize)
{
    CDataTraits traits = Int32Traits();
    traits.mFrameSize = frameSize;
    return traits;
}

// The ASSERT leaves only this helper, not the calling test, and it needs a void return type.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A file that cannot be opened yields an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        // Held as int so that EOF stays distinct from a 0xFF byte.
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
    }
    return bytes;
}

// Values wrap past 255 because of the cast. Ramp(4, 50) gives 50 to 53, which is what offset 50 of
// a longer Ramp from 0 holds.
std::vector<uint8_t> Ramp(size_t n, uint8_t from = 0)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(from + i);
    return bytes;
}

// Outcome of one request: frames is what Read or Write returned, result is the code left in the
// request. A short transfer can carry both a nonzero count and a nonzero code.
struct Transfer {
    Int64 frames;
    int32_t result;
    Int64 position;  // the request's position afterwards
};

Transfer ReadAt(CDataPullSocket& socket, Int64 position, Int64 count, std::vector<uint8_t>& into, int frameSize)
{
    // 0xEE is higher than any byte value these tests read, so a byte the socket did not fill
    // cannot pass for data. The request points into this storage, so it must not be resized before
    // Read returns.
    into.assign(static_cast<size_t>(count * frameSize), 0xEE);
    CSocketReadRequest request(position, count, FramesAt(into.data(), BytesOf(frameSize)));
    const Int64 n = socket.Read(request);
    return {n, request.mResult, request.mPosition};
}

// The frame count is rounded down, so a trailing part of a frame in bytes is not offered. Callers
// often pass a temporary, which lives only until this call has finished.
Transfer WriteAt(CDataPushSocket& socket, Int64 position, const std::vector<uint8_t>& bytes, int frameSize,
                 const LXTimeStamp& deadline = kLXTimeStampUnlimited)
{
    CSocketWriteRequest request(position, static_cast<Int64>(bytes.size()) / frameSize,
                                FramesAt(const_cast<uint8_t*>(bytes.data()), BytesOf(frameSize)), 0, deadline);
    const Int64 n = socket.Write(request);
    return {n, request.mResult, request.mPosition};
}

// Turns a thrown int into a return value, with 0 meaning that nothing was thrown. Exceptions of
// other types pass through and fail the test.
int32_t ThrownBy(const std::function<void()>& make)
{
    try {
        make();
    } catch (int code) {
        return code;
    }
    return 0;
}

}  // namespace

class FileSockets : public ::testing::Test {
protected:
    CTestTemporaryFolder mFolder{"file-sockets"};
};

// Ten bytes at 4 per frame are two whole frames and 2 spare bytes. Asking for the frame count must
// not disturb the position, which stays at 1 after the first read.
TEST_F(FileSockets, CountsWholeFramesAndKeepsThePosition)
{
    const std::string path = mFolder.Path("ten.bin");
    WriteBytes(path, Ramp(10));
    CCountedPtr<CDataFILESocket> socket(new CDataFILESocket(path.c_str(), "rb", 4));
    std::vector<uint8_t> got;
    ASSERT_EQ(ReadAt(*socket, 0, 1, got, 4).frames, 1);
    // The cast picks the pull side of a socket that other tests also use for writing.
    EXPECT_EQ(static_cast<CDataPullSocket&>(*socket).GetFrameCount(), 2);
    EXPECT_EQ(socket->GetPosition(), 1);

    const Transfer whole = ReadAt(*socket, 0, 3, got, 4);
    EXPECT_EQ(whole.frames, 2);
    EXPECT_EQ(whole.result, kSocketEndOfStream);
    // The buffer has room for 12 bytes, but only the 8 belonging to counted frames are compared.
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 8), Ramp(8));

    // Frame 5 starts at byte 20, beyond the end: this counts as end of stream, not as a bad
    // parameter.
    const Transfer beyond = ReadAt(*socket, 5, 1, got, 4);
    EXPECT_EQ(beyond.frames, 0);
    EXPECT_EQ(beyond.result, kSocketEndOfStream);
}

TEST_F(FileSockets, OpenFailuresThrowOnlyForStreams)
{
    const std::string missing = mFolder.Path("none/there.bin");
    EXPECT_EQ(ThrownBy([&] { CDataFILESocket socket(missing.c_str(), "rb", 1); }), kSocketIOError);
    EXPECT_EQ(ThrownBy([&] { CDataFILESocket socket(static_cast<FILE*>(nullptr), true, 1); }), kSocketIOError);

    // A descriptor that failed to open fails every transfer at the system call.
    CCountedPtr<CDataFileSocket> socket(new CDataFileSocket(missing.c_str(), 1, O_RDWR, 0));
    std::vector<uint8_t> got;
    // The same failed open shows differently by direction: reading looks like a stream that has
    // ended, writing gives an I/O error.
    const Transfer read = ReadAt(*socket, 0, 4, got, 1);
    EXPECT_EQ(read.frames, 0);
    EXPECT_EQ(read.result, kSocketEndOfStream);
    const Transfer written = WriteAt(*socket, 0, Ramp(4), 1);
    EXPECT_EQ(written.frames, 0);
    EXPECT_EQ(written.result, kSocketIOError);
}

// With a null mode the file is created and written at its end only. Three frames put the end at
// frame 3, so a write at 1 is refused with nothing stored, while one at 3 is accepted and
// continues the ramp.
TEST_F(FileSockets, AppendingStreamRefusesWritesAwayFromItsEnd)
{
    const std::string path = mFolder.Path("log.bin");
    CCountedPtr<CDataFILESocket> socket(new CDataFILESocket(path.c_str(), nullptr, 2));
    EXPECT_EQ(WriteAt(*socket, kSequential, Ramp(6), 2).frames, 3);
    const Transfer elsewhere = WriteAt(*socket, 1, Ramp(2, 100), 2);
    EXPECT_EQ(elsewhere.frames, 0);
    EXPECT_EQ(elsewhere.result, kSocketParameterError);
    EXPECT_EQ(WriteAt(*socket, 3, Ramp(2, 6), 2).result, 0);
    // ReadBytes opens the file separately, so data still buffered in the socket's stream would not
    // be seen without this flush.
    static_cast<CDataPushSocket&>(*socket).Flush(true);
    EXPECT_EQ(ReadBytes(path), Ramp(8));

    // Reads honour their position in the same stream.
    std::vector<uint8_t> got;
    EXPECT_EQ(ReadAt(*socket, 2, 2, got, 2).frames, 2);
    EXPECT_EQ(got, Ramp(4, 4));
}

TEST_F(FileSockets, UpdateModeWritesAtThePosition)
{
    const std::string path = mFolder.Path("update.bin");
    WriteBytes(path, Ramp(8));
    {
        // No flush is called here; the written bytes have to reach the file by the time the block
        // releases the socket.
        CCountedPtr<CDataFILESocket> socket(new CDataFILESocket(path.c_str(), "r+b", 2));
        std::vector<uint8_t> got;
        EXPECT_EQ(ReadAt(*socket, 0, 1, got, 2).frames, 1);
        // The read left the position at frame 1, so this lands on bytes 2 and 3. A C update stream
        // needs a repositioning between a read and a following write, which this sequence puts to
        // the test.
        EXPECT_EQ(WriteAt(*socket, kSequential, {0xAA, 0xBB}, 2).frames, 1);
        EXPECT_EQ(WriteAt(*socket, 3, {0xCC, 0xDD}, 2).frames, 1);
    }
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{0, 1, 0xAA, 0xBB, 4, 5, 0xCC, 0xDD}));

    const std::string moved = mFolder.Path("moved.bin");
    EXPECT_TRUE(CDataFILESocket::Rename(path.c_str(), moved.c_str()));
    // The source name is gone after the first rename, so repeating it must report failure; the
    // second Remove works the same way.
    EXPECT_FALSE(CDataFILESocket::Rename(path.c_str(), moved.c_str()));
    EXPECT_TRUE(CDataFILESocket::Remove(moved.c_str()));
    EXPECT_FALSE(CDataFILESocket::Remove(moved.c_str()));
}

TEST_F(FileSockets, EndlessSocketWrapsPositionedReads)
{
    const std::string path = mFolder.Path("loop.bin");
    WriteBytes(path, Ramp(200));
    CCountedPtr<CDataFILESocketEndless> socket(new CDataFILESocketEndless(path.c_str(), "rb", 1, 100));
    std::vector<uint8_t> got;
    // Position 250 lies past the 200 bytes of the file, yet four frames arrive from byte 50, and
    // 50 is written back into the request.
    const Transfer wrapped = ReadAt(*socket, 250, 4, got, 1);
    EXPECT_EQ(wrapped.frames, 4);
    EXPECT_EQ(wrapped.position, 50);
    EXPECT_EQ(got, Ramp(4, 50));

    // Negative positions are not wrapped: the request keeps its -30 and is refused.
    const Transfer negative = ReadAt(*socket, -30, 4, got, 1);
    EXPECT_EQ(negative.position, -30);
    EXPECT_EQ(negative.result, kSocketParameterError);
    // An endless source has no finite length, so kSequential stands in for the count.
    EXPECT_EQ(static_cast<CDataPullSocket&>(*socket).GetFrameCount(), kSequential);
}

TEST_F(FileSockets, DescriptorSocketsOverAFile)
{
    const std::string path = mFolder.Path("fd.bin");
    {
        CCountedPtr<CDataFileSocket> socket(new CDataFileSocket(path.c_str(), 4, O_RDWR | O_CREAT | O_TRUNC, 0600));
        EXPECT_EQ(WriteAt(*socket, 0, Ramp(12), 4).frames, 3);
        // Writing at frame 5 when only three exist leaves a gap over frames 3 and 4. The file
        // grows to (5 + 1) * 4 = 24 bytes, hence the count of 6.
        EXPECT_EQ(WriteAt(*socket, 5, Ramp(4, 20), 4).frames, 1);
        EXPECT_EQ(static_cast<CDataPullSocket&>(*socket).GetFrameCount(), 6);
        std::vector<uint8_t> got;
        EXPECT_EQ(ReadAt(*socket, 1, 2, got, 4).frames, 2);
        EXPECT_EQ(got, Ramp(8, 4));
    }
    EXPECT_EQ(ReadBytes(path).size(), 24u);
}

// Gives each test a fresh pipe, with mFds[0] for reading and mFds[1] for writing. An entry of -1
// means there is nothing to close, so a test that closes an end itself must set it to -1.
class PipeSockets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::pipe(mFds), 0); }
    void TearDown() override
    {
        for (int fd : mFds)
            if (fd >= 0)
                ::close(fd);
    }
    void Put(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(::write(mFds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int mFds[2] = {-1, -1};
};

TEST_F(PipeSockets, ReadsWholeFramesOfWhatArrives)
{
    CCountedPtr<CDataFildesPullSocket> socket(new CDataFildesPullSocket(mFds[0], 4));
    std::vector<uint8_t> got;
    Put(Ramp(12));
    EXPECT_EQ(ReadAt(*socket, kSequential, 3, got, 4).frames, 3);
    // The write end stays open, so insisting on all 12 bytes would block forever. The socket
    // settles for the 10 that arrived, counts 10 / 4 = 2 frames and reports end of stream.
    Put(Ramp(10));
    const Transfer partial = ReadAt(*socket, kSequential, 3, got, 4);
    EXPECT_EQ(partial.frames, 2);
    EXPECT_EQ(partial.result, kSocketEndOfStream);
    EXPECT_EQ(socket->GetFrameCount(), kSequential);
}

TEST_F(PipeSockets, PositionedReadOnAPipeGoesOnWhereItStands)
{
    CCountedPtr<CDataFildesPullSocket> socket(new CDataFildesPullSocket(mFds[0], 4));
    Put(Ramp(12));
    std::vector<uint8_t> got;
    EXPECT_EQ(ReadAt(*socket, 0, 1, got, 4).frames, 1);
    EXPECT_EQ(got, Ramp(4));
    // A pipe cannot seek, so position 7 has no effect: the next 8 bytes, 4 to 11, are delivered
    // without an error.
    const Transfer positioned = ReadAt(*socket, 7, 2, got, 4);
    EXPECT_EQ(positioned.frames, 2);
    EXPECT_EQ(positioned.result, 0);
    EXPECT_EQ(got, Ramp(8, 4));
}

TEST_F(PipeSockets, WriteToAClosedDescriptorReportsNothingWritten)
{
    ::close(mFds[1]);
    CCountedPtr<CDataFildesPushSocket> socket(new CDataFildesPushSocket(mFds[1], 4));
    // Keeps TearDown from closing the same number twice. It must follow the constructor, which
    // still needs the old value.
    mFds[1] = -1;
    const Transfer lost = WriteAt(*socket, kSequential, Ramp(8), 4);
    EXPECT_EQ(lost.frames, 0);
    EXPECT_EQ(lost.result, kSocketIOError);
}

// 170 bytes hold 42 whole frames and 2 spare bytes. An explicit position is accepted only if it
// equals the current one: after 40 frames, 0 is refused and 40 goes through.
TEST(CFStreamSockets, PullServesOnlyTheCurrentPosition)
{
    const std::vector<uint8_t> bytes = Ramp(170);
    CFReadStreamRef stream = CFReadStreamCreateWithBytesNoCopy(nullptr, bytes.data(), 170, nullptr);
    ASSERT_TRUE(CFReadStreamOpen(stream));
    {
        CCountedPtr<CCFStreamPullSocket> socket(new CCFStreamPullSocket(stream, 4, true, 42));
        EXPECT_EQ(socket->GetFrameCount(), 42);
        std::vector<uint8_t> got;
        EXPECT_EQ(ReadAt(*socket, 0, 40, got, 4).frames, 40);
        EXPECT_EQ(ReadAt(*socket, 0, 1, got, 4).result, kSocketParameterError);
        EXPECT_EQ(ReadAt(*socket, 40, 1, got, 4).frames, 1);
        EXPECT_EQ(got, Ramp(4, 160));
        // Six bytes are left: one whole frame, the rest consumed but not counted.
        const Transfer last = ReadAt(*socket, kSequential, 2, got, 4);
        EXPECT_EQ(last.frames, 1);
        EXPECT_EQ(last.result, kSocketEndOfStream);
        EXPECT_EQ(ReadAt(*socket, 42, 1, got, 4).frames, 0);
    }
    // The stream is closed once the socket is gone, but the test still holds its own reference, so
    // it can query the status and must release it.
    EXPECT_EQ(CFReadStreamGetStatus(stream), kCFStreamStatusClosed);
    CFRelease(stream);
}

TEST(CFStreamSockets, PushWaitsOutStallsAndCountsAPartFrameAsWritten)
{
    CFTestingScriptedWriteStream* stream = CFTestingCreateScriptedWriteStream(3, 3, 3);
    ASSERT_TRUE(CFWriteStreamOpen(stream));
    {
        CCountedPtr<CCFStreamPushSocket> socket(new CCFStreamPushSocket(stream, 4, false));
        // 16 bytes offered: 9 are taken in three pieces, then the stream fails.
        const Transfer outcome = WriteAt(*socket, kSequential, Ramp(16), 4);
        // Nine bytes are two whole frames and one byte of a third; the started frame counts,
        // giving 3. Pull sockets do the opposite and leave a part frame out.
        EXPECT_EQ(outcome.frames, 3);
        EXPECT_EQ(outcome.result, kSocketIOError);
        EXPECT_EQ(stream->mCalls, 7);
        EXPECT_EQ(stream->mTaken, Ramp(9));
        EXPECT_EQ(WriteAt(*socket, 0, Ramp(4), 4).result, kSocketParameterError);
    }
    EXPECT_EQ(CFWriteStreamGetStatus(stream), kCFStreamStatusError);
    CFRelease(stream);
}

TEST(CFStreamSockets, PushThatTakesNothingEndsAtTheDeadline)
{
    CFTestingScriptedWriteStream* stream = CFTestingCreateScriptedWriteStream(1 << 30, 4, 0);
    CFWriteStreamOpen(stream);
    CCountedPtr<CCFStreamPushSocket> socket(new CCFStreamPushSocket(stream, 4, true));
    // The stream accepts nothing, so only the deadline ends the write. With WriteAt's unlimited
    // default this call would not return.
    const Transfer outcome = WriteAt(*socket, kSequential, Ramp(8), 4, kLXTimeStampExpired);
    EXPECT_EQ(outcome.frames, 0);
    EXPECT_EQ(outcome.result, kSocketTimeout);
    // Lets go of the socket while the test still holds its stream reference, the order that the
    // inner blocks ensure elsewhere.
    socket = nullptr;
    CFRelease(stream);
}

TEST(CFStreamSockets, StreamsOverADescriptorCarryBytesThrough)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    CFReadStreamRef in = nullptr;
    CFWriteStreamRef out = nullptr;
    // Each end of a pipe carries data one way, so each call asks for just one stream and passes
    // null for the other.
    CFStreamCreatePairWithSocket(nullptr, fds[0], &in, nullptr);
    CFStreamCreatePairWithSocket(nullptr, fds[1], nullptr, &out);
    ASSERT_TRUE(CFReadStreamOpen(in) && CFWriteStreamOpen(out));
    {
        CCountedPtr<CCFStreamPushSocket> writer(new CCFStreamPushSocket(out, 2, true));
        CCountedPtr<CCFStreamPullSocket> reader(new CCFStreamPullSocket(in, 2, true, kSequential));
        // Writing before reading on a single thread works because ten bytes fit in the pipe's
        // buffer.
        EXPECT_EQ(WriteAt(*writer, kSequential, Ramp(10), 2).frames, 5);
        std::vector<uint8_t> got;
        EXPECT_EQ(ReadAt(*reader, kSequential, 5, got, 2).frames, 5);
        EXPECT_EQ(got, Ramp(10));
    }
    // The descriptors are closed only after the streams built on them have been released.
    CFRelease(in);
    CFRelease(out);
    ::close(fds[0]);
    ::close(fds[1]);
}
