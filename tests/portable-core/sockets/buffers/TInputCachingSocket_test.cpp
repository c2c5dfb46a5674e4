#include <gtest/gtest.h>

#include <vector>

#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/TInputCachingSocket.h"
#include "portable-core/time/NoxWallClock.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

using namespace socket_fixtures;

namespace {

using Calls = std::vector<std::pair<Int64, Int64>>;

struct Fixture {
    explicit Fixture(Int64 length, bool known = true, Int64 depth = 100)
        : source(new TTestSource<>(length, known)),
          socket(new TInputCachingSocket<CDataForwardPullSocket>(CCountedPtr<CDataPullSocket>(source.get()), depth))
    {
    }

    // Reads and checks that frame i of the result holds position + i.
    Int64 Read(Int64 position, Int64 frames, LXTimeStamp deadline = kLXTimeStampUnlimited)
    {
        std::vector<int32_t> out(frames, -1);
        CSocketReadRequest read(position, frames, FramesAt(out.data()), 0, deadline, &entries);
        const Int64 got = socket->Read(read);
        result = read.mResult;
        for (Int64 i = 0; i < got; ++i)
            EXPECT_EQ(out[i], position + i) << "frame " << i;
        return got;
    }

    Calls Taken()
    {
        Calls calls;
        for (const Call& call : source->mCalls)
            calls.emplace_back(call.position, call.requested);
        source->mCalls.clear();
        return calls;
    }

    CCountedPtr<TTestSource<>> source;
    CCountedPtr<TInputCachingSocket<CDataForwardPullSocket>> socket;
    CSidebandList entries;
    int32_t result = 1;
};

}  // namespace

TEST(TInputCachingSocket, ReadsBeforeTheLastFramesGoStraightThrough)
{
    Fixture f(1000);
    EXPECT_EQ(f.Read(0, 300), 300);
    EXPECT_EQ(f.Taken(), (Calls{{0, 200}, {200, 100}}));
    EXPECT_EQ(f.Read(250, 50), 50);
    EXPECT_EQ(f.Taken(), Calls{});
}

TEST(TInputCachingSocket, ReReadsComeFromTheCache)
{
    Fixture f(1000);
    f.Read(0, 50);
    f.Read(50, 50);
    EXPECT_EQ(f.Taken(), (Calls{{0, 50}, {50, 50}}));
    EXPECT_EQ(f.Read(0, 100), 100);
    EXPECT_EQ(f.Taken(), Calls{});
    // Unpositioned reads continue after the frames delivered.
    EXPECT_EQ(f.Read(kSequential, 0), 0);
}

TEST(TInputCachingSocket, TheWindowFollowsJumps)
{
    Fixture forward(1000);
    forward.Read(0, 100);
    forward.Taken();
    EXPECT_EQ(forward.Read(500, 50), 50);
    EXPECT_EQ(forward.Taken(), (Calls{{450, 100}}));

    Fixture back(1000);
    back.Read(0, 300);
    back.Taken();
    EXPECT_EQ(back.Read(150, 50), 50);
    EXPECT_EQ(back.Taken(), (Calls{{150, 100}}));
}

TEST(TInputCachingSocket, EndsAndShortFillsAreReported)
{
    struct Row {
        const char* name;
        bool known;
        Int64 fillLimit;       // frames the cache fill gets (-1: all)
        LXTimeStamp deadline;  // of the read
        Int64 delivered;
        int32_t result;
    };
    const LXTimeStamp later = KTAVGetWallClockNs() + 3600LL * 1000000000LL;
    const Row rows[] = {
        {"an unbounded inner ends in the cached part", false, -1, kLXTimeStampUnlimited, 250, kSocketIOError},
        {"a known end in the cached part", true, -1, kLXTimeStampUnlimited, 250, kSocketIOError},
        {"a short fill before the deadline", true, 20, later, 220, kSocketIOError},
        {"a short fill after the deadline", true, 20, kLXTimeStampExpired, 220, kSocketTimeout},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f(row.fillLimit < 0 ? 250 : 1000, row.known);
        f.source->mScript.push_back({});
        f.source->mScript.push_back({row.fillLimit, 1, false});
        EXPECT_EQ(f.Read(0, 300, row.deadline), row.delivered);
        EXPECT_EQ(f.result, row.result);
    }

    Fixture beyond(100);
    EXPECT_EQ(beyond.Read(500, 50), 0);
    EXPECT_EQ(beyond.result, kSocketStateError);
}

TEST(TInputCachingSocket, EntriesOfBothPartsReachTheReader)
{
    Fixture f(1000);
    f.source->AddTag(10, 1);
    f.source->AddTag(260, 2);
    f.Read(0, 300);
    ASSERT_EQ(f.entries.GetCount(), 2);
    EXPECT_EQ(f.entries.GetItem(0).mPosition, 10);
    EXPECT_EQ(f.entries.GetItem(1).mPosition, 260);
    f.Read(250, 20);
    ASSERT_EQ(f.entries.GetCount(), 1);
    EXPECT_EQ(f.entries.GetItem(0).mPosition, 260);
}

TEST(TInputCachingSocket, TheSoundFormKeepsTheInnerFormat)
{
    CCountedPtr<TTestSource<CSoundPullSocket>> source(
        new TTestSource<CSoundPullSocket>(1000, true, CSoundTraits(CSampleType(5), 1, 44100)));
    TInputCachingSocket<CSoundForwardPullSocket> socket(CCountedPtr<CSoundPullSocket>(source.get()), 64);
    EXPECT_EQ(socket.GetSampleRate(), 44100);
    EXPECT_EQ(socket.mFrameSize, 4);
    std::vector<int32_t> out(100, -1);
    CSocketReadRequest read(0, 100, FramesAt(out.data()));
    EXPECT_EQ(socket.Read(read), 100);
    EXPECT_EQ(out[99], 99);
    EXPECT_THROW(TInputCachingSocket<CDataForwardPullSocket>(CCountedPtr<CDataPullSocket>(), 10), int);
}

// A reader's buffer without frames, or with frames of another size, would
// have frames copied into the wrong memory: the read is refused.
TEST(TInputCachingSocket, BuffersOfNoFramesOrAnotherSizeAreRefused)
{
    CDataTraits wide = Int32Traits();
    wide.mFrameSize = 8;
    std::vector<int64_t> frames(300);
    for (const CFramePointer& bad : {FramesAt(nullptr), FramesAt(frames.data(), wide)}) {
        Fixture f(1000);
        CSocketReadRequest read(0, 300, bad);
        EXPECT_EQ(f.socket->Read(read), 0);
        EXPECT_EQ(read.mResult, kSocketParameterError);
        EXPECT_TRUE(f.source->mCalls.empty());
    }
}
