#include "portable-core/sockets/core/CDataPumpSocket.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/portable-core/sockets/SocketFixtures.h"

namespace {

using namespace socket_fixtures;

std::vector<int32_t> Iota(int32_t from, int32_t count)
{
    std::vector<int32_t> values(count);
    std::iota(values.begin(), values.end(), from);
    return values;
}

std::vector<Int64> Requested(const std::vector<Call>& calls)
{
    std::vector<Int64> counts;
    for (const Call& call : calls)
        counts.push_back(call.requested);
    return counts;
}

// A pump that sees each block before the sink: it negates the block's first
// frame, and fails the block that starts with failAt.
class CProcessingPump : public CDataPumpSocket {
public:
    CProcessingPump(const CCountedPtr<CDataPullSocket>& source, const CCountedPtr<CDataPushSocket>& sink,
                    int32_t failAt)
        : CDataPumpSocket(source, sink, 4, nullptr, false, "processing"), mFailAt(failAt)
    {
    }
    int ProcessBlock(const CCountedPtr<CCountedObject>&, CFrameBlock& block, const Int64& frames) override
    {
        auto* values = static_cast<int32_t*>(block.mData);
        mSeen.push_back(frames);
        if (values[0] == mFailAt)
            return kSocketStateError;
        values[0] = -values[0];
        return 0;
    }

    std::vector<Int64> mSeen;
    int32_t mFailAt;
};

struct PumpTest : testing::Test {
    CCountedPtr<CDataPumpSocket> Make(Int64 blockSize, bool zeroAfterWrite = false)
    {
        return source->CreatePump(sink, blockSize, nullptr, zeroAfterWrite, "pump");
    }
    CCountedPtr<CTestSource> source{new CTestSource(10)};
    CCountedPtr<CTestSink> sink{new CTestSink};
};

TEST_F(PumpTest, MovesTheSourceInBlocksUpToItsCount)
{
    CCountedPtr<CDataPumpSocket> pump = Make(4);
    ASSERT_TRUE(pump);
    CSocketRequest request(false, 0, -1, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, 0), 10);
    EXPECT_EQ(request.mResult, 0);
    EXPECT_EQ(request.mPosition, 10);
    EXPECT_EQ(Requested(sink->mCalls), (std::vector<Int64>{4, 4, 2}));
    EXPECT_EQ(sink->mValues, Iota(0, 10));
    EXPECT_EQ(sink->mCalls[1].position, 4);
    EXPECT_EQ(sink->mFlushes, 1);
}

TEST_F(PumpTest, NothingToPumpFinishesAtOnceWithoutFlush)
{
    CCountedPtr<CDataPumpSocket> pump = Make(4);
    // Requested 0 succeeds; a start at or past the end is a short transfer.
    struct Case {
        Int64 position, requested;
        int32_t result;
    };
    for (const Case c : {Case{0, 0, 0}, Case{10, 5, kSocketEndOfStream}, Case{12, 5, kSocketEndOfStream}}) {
        CSocketRequest request(false, c.position, c.requested, CFramePointer{});
        EXPECT_EQ(pump->Pump(request, 0), 0);
        EXPECT_EQ(request.mResult, c.result);
    }
    EXPECT_TRUE(source->mCalls.empty());
    EXPECT_EQ(sink->mFlushes, 0);
}

TEST_F(PumpTest, PartialSinkKeepsTheRestForTheNextCall)
{
    CCountedPtr<CDataPumpSocket> pump = Make(4);
    sink->mScript.push_back({3, 1, false});
    CSocketRequest first(false, 0, 4, CFramePointer{});
    EXPECT_EQ(pump->Pump(first, 0), 3);
    EXPECT_EQ(first.mResult, kSocketStateError);
    EXPECT_EQ(pump->GetHeldFrames(), 1);

    // The held frame goes first and uncounted, then the pump reads on.
    CSocketRequest second(false, 4, 4, CFramePointer{});
    EXPECT_EQ(pump->Pump(second, 4), 4);
    EXPECT_EQ(second.mResult, 0);
    EXPECT_EQ(sink->mValues, Iota(0, 8));
    EXPECT_EQ(sink->mCalls[1].position, 3);
    EXPECT_EQ(sink->mCalls[1].requested, 1);
}

TEST_F(PumpTest, EachWriteCarriesTheEntriesOfItsFrames)
{
    source->AddTag(1);
    source->AddTag(3);
    source->AddTag(5);
    CCountedPtr<CDataPumpSocket> pump = Make(4);
    sink->mScript.push_back({2, 1, false});  // takes frames 0-1, then 2-3 on the next call
    CSocketRequest first(false, 0, 4, CFramePointer{});
    pump->Pump(first, 100);  // sink numbering starts at 100
    CSocketRequest second(false, 4, 4, CFramePointer{});
    pump->Pump(second, 104);
    ASSERT_EQ(sink->mCalls.size(), 3u);
    EXPECT_EQ(sink->mCalls[0].position, 100);
    EXPECT_EQ(sink->mCalls[0].sidebands, (std::vector<Int64>{101, 103}));
    EXPECT_EQ(sink->mCalls[1].position, 102);
    EXPECT_EQ(sink->mCalls[1].sidebands, (std::vector<Int64>{103}));
    EXPECT_EQ(sink->mCalls[2].position, 104);
    EXPECT_EQ(sink->mCalls[2].sidebands, (std::vector<Int64>{105}));
}

TEST_F(PumpTest, ZeroAfterWriteClearsTheTakenFrames)
{
    struct Checker : CTestSink {
        Int64 DoWrite(const CSocketWriteRequest& request) override
        {
            block = static_cast<int32_t*>(request.mBuffer.mData);
            count = request.mRequested;
            return CTestSink::DoWrite(request);
        }
        int32_t* block = nullptr;
        Int64 count = 0;
    };
    CCountedPtr<Checker> checker(new Checker);
    CCountedPtr<CDataPumpSocket> pump = source->CreatePump(checker, 4, nullptr, true, "zero");
    CSocketRequest request(false, 0, 3, CFramePointer{});
    pump->Pump(request, 0);
    ASSERT_NE(checker->block, nullptr);
    for (Int64 i = 0; i < checker->count; ++i)
        EXPECT_EQ(checker->block[i], 0);
    EXPECT_EQ(checker->mValues, Iota(0, 3));
}

TEST_F(PumpTest, IncompatibleSinkGivesNoPump)
{
    struct WideSink : CTestSink {
        WideSink() { mFrameSize = 8; }
    };
    CCountedPtr<CDataPushSocket> wide(new WideSink);
    EXPECT_FALSE(source->CreatePump(wide, 4, nullptr, false, "wide"));
    CSocketRequest request(false, 0, 4, CFramePointer{});
    EXPECT_EQ(source->PumpTo(wide, request, 0, 4, nullptr, false, "wide"), 0);
    EXPECT_EQ(request.mResult, kSocketStateError);
}

TEST_F(PumpTest, BlockSizeZeroIsAcceptedAndMovesNothing)
{
    CCountedPtr<CDataPumpSocket> pump = Make(0);
    ASSERT_TRUE(pump);
    CSocketRequest request(false, 0, 4, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, 0), 0);
    EXPECT_EQ(request.mResult, kSocketEndOfStream);
    EXPECT_TRUE(sink->mValues.empty());
}

TEST_F(PumpTest, WithoutSinkBlocksAreReadAndCounted)
{
    CCountedPtr<CDataPumpSocket> pump = source->CreatePump(nullptr, 3, nullptr, false, "drop");
    CSocketRequest request(false, 0, -1, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, 0), 10);
    EXPECT_EQ(Requested(source->mCalls), (std::vector<Int64>{3, 3, 3, 1}));
}

TEST_F(PumpTest, DrySourceEndsTheCall)
{
    CCountedPtr<CTestSource> endless(new CTestSource(5, false));
    CCountedPtr<CDataPumpSocket> pump = endless->CreatePump(sink, 4, nullptr, false, "dry");
    CSocketRequest request(false, kSequential, -1, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, kSequential), 5);
    EXPECT_EQ(request.mResult, kSocketEndOfStream);
    EXPECT_EQ(sink->mValues, Iota(0, 5));
    EXPECT_EQ(sink->mFlushes, 1);

    // A source that fails without delivering ends it the same way.
    CCountedPtr<CTestSource> failing(new CTestSource(5, false));
    failing->mScript.push_back({0, static_cast<int32_t>(0x80004005), false});
    CCountedPtr<CDataPumpSocket> broken = failing->CreatePump(sink, 4, nullptr, false, "failing");
    CSocketRequest again(false, kSequential, -1, CFramePointer{});
    EXPECT_EQ(broken->Pump(again, kSequential), 0);
    EXPECT_EQ(again.mResult, static_cast<int32_t>(0x80004005));
}

TEST_F(PumpTest, FailingSinkEndsTheCallWithoutFlush)
{
    CCountedPtr<CDataPumpSocket> pump = Make(4);
    sink->mScript.push_back({1, kSocketTimeout, false});
    CSocketRequest request(false, 0, -1, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, 0), 1);
    EXPECT_EQ(request.mResult, kSocketTimeout);
    EXPECT_EQ(sink->mFlushes, 0);
}

TEST_F(PumpTest, ASubclassProcessesEveryBlockBeforeTheSinkAndItsFailureEndsTheCall)
{
    CCountedPtr<CProcessingPump> pump(new CProcessingPump(source, sink, -1));
    CSocketRequest request(false, 0, -1, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, 0), 10);
    EXPECT_EQ(request.mResult, 0);
    EXPECT_EQ(pump->mSeen, (std::vector<Int64>{4, 4, 2}));
    std::vector<int32_t> processed = Iota(0, 10);
    processed[4] = -4;
    processed[8] = -8;
    EXPECT_EQ(sink->mValues, processed);

    CCountedPtr<CTestSink> other(new CTestSink);
    CCountedPtr<CProcessingPump> failing(new CProcessingPump(new CTestSource(10), other, 4));
    CSocketRequest cut(false, 0, -1, CFramePointer{});
    EXPECT_EQ(failing->Pump(cut, 0), 4);
    EXPECT_EQ(cut.mResult, kSocketStateError);
    EXPECT_EQ(other->mValues, Iota(0, 4));
}

TEST_F(PumpTest, ProgressSeesEveryBlock)
{
    struct Recorder : CDataSocket::Progress {
        void BeginBlock() override { ++begun; }
        void BlockDone(const Int64& frames) override { done.push_back(frames); }
        int begun = 0;
        std::vector<Int64> done;
    } progress;
    CCountedPtr<CDataPumpSocket> pump = source->CreatePump(sink, 4, &progress, false, "progress");
    CSocketRequest request(false, 0, -1, CFramePointer{});
    pump->Pump(request, 0);
    EXPECT_EQ(progress.begun, 4);  // the last one finds nothing left to read
    EXPECT_EQ(progress.done, (std::vector<Int64>{4, 4, 2}));
}

TEST_F(PumpTest, InheritedPositionsAndThePumpMarkOnWrites)
{
    struct AuxSink : CTestSink {
        Int64 DoWrite(const CSocketWriteRequest& request) override
        {
            auxTypes.push_back(request.mAuxParType);
            auxPars.push_back(request.mAuxPar);
            flags.push_back(request.mFlags);
            return CTestSink::DoWrite(request);
        }
        std::vector<int32_t> auxTypes, flags;
        std::vector<intptr_t> auxPars;
    };
    CCountedPtr<AuxSink> marked(new AuxSink);
    CCountedPtr<CDataPumpSocket> pump = source->CreatePump(marked, 8, nullptr, false, "aux");
    CSocketRequest request(false, kInherit, -1, CFramePointer{}, 0x3F);
    request.mAuxParType = 3;
    EXPECT_EQ(pump->Pump(request, kInherit), 10);
    EXPECT_EQ(request.mPosition, 10);  // inherited: 0 for a source of known length
    EXPECT_EQ(marked->mCalls[0].position, 0);
    EXPECT_EQ(marked->auxTypes, (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(marked->auxPars[0], reinterpret_cast<intptr_t>(source.get()));
    EXPECT_EQ(marked->flags, (std::vector<int32_t>{0x8000, 0x8000}));  // no raise bits reach the sink

    CCountedPtr<CTestSource> endless(new CTestSource(3, false));
    CCountedPtr<CDataPumpSocket> sequential = endless->CreatePump(sink, 8, nullptr, false, "seq");
    CSocketRequest open(false, kInherit, -1, CFramePointer{});
    EXPECT_EQ(sequential->Pump(open, kInherit), 3);
    EXPECT_EQ(open.mPosition, kSequential);
    EXPECT_EQ(sink->mCalls[0].position, kSequential);
}

} // namespace
