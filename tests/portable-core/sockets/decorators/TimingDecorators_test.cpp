#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "portable-core/base/NoxRandom.h"
#include "portable-core/sockets/decorators/TFrameRateMeasuringSocket.h"
#include "portable-core/sockets/decorators/TOutageGeneratorSocket.h"
#include "portable-core/sockets/decorators/TPacedSocket.h"
#include "portable-core/sockets/decorators/TPartialReadTimeoutsGeneratorSocket.h"
#include "portable-core/sockets/decorators/TPartialWriteTimeoutsGeneratorSocket.h"
#include "portable-core/sockets/decorators/TThroughputMeasuringSocket.h"
#include "portable-core/testing/CNoxManualClock.h"
#include "tests/portable-core/sockets/decorators/ShapeFixtures.h"

using namespace shape_fixtures;

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kS = 1'000'000'000;

class CLines : public CRelayLogger {
public:
    int Relay(const char*, int level, const char* text, int length) override
    {
        mLines.emplace_back(std::string(text, static_cast<size_t>(length)));
        mLevels.push_back(level);
        return length;
    }
    std::vector<std::string> mLines;
    std::vector<int> mLevels;
};

// ---- Paced sockets

template <class Direction>
class PacedTest : public testing::Test {};
TYPED_TEST_SUITE(PacedTest, AllDirections, DirectionNames);

TYPED_TEST(PacedTest, FirstSecondPassesAtOnceThenOneBlockPerDuration)
{
    CNoxManualClock clock;
    const int64_t start = clock.Now();
    TypeParam direction;
    CCountedPtr<TPacedSocket<typename TypeParam::Base>> paced(
        new TPacedSocket<typename TypeParam::Base>(direction.Inner(1500, 100), 1000.0));
    const Outcome outcome = direction.Run(*paced, 1500, 100);
    EXPECT_EQ(outcome.moved, 1500);
    EXPECT_EQ(outcome.far, Iota(0, 1500));
    // Ten blocks of 100 ms are the start-up burst; the other five each wait
    // for their due time.
    EXPECT_EQ(clock.Sleeps(), std::vector<int64_t>(5, 100 * kMs));
    EXPECT_EQ(clock.Now(), start + 500 * kMs);
}

class PacedPull : public testing::Test {
protected:
    Int64 ReadBlock(Int64 frames)
    {
        std::vector<int32_t> buffer(static_cast<size_t>(frames));
        CSocketReadRequest request(kSequential, frames, FramesAt(buffer.data()));
        return mPaced->Read(request);
    }

    CNoxManualClock mClock;
    CCountedPtr<CDataShapeSource> mSource = MakeDataSource(1'000'000);
    CCountedPtr<TPacedSocket<CDataForwardPullSocket>> mPaced{
        new TPacedSocket<CDataForwardPullSocket>(CCountedPtr<CDataPullSocket>(mSource.get()), 1000.0)};
};

TEST_F(PacedPull, CatchesUpAtMostThreeSecondsAfterAStall)
{
    for (int i = 0; i < 12; ++i)
        ReadBlock(100);
    const size_t waited = mClock.Sleeps().size();
    EXPECT_EQ(waited, 2u);
    mClock.Advance(10 * kS);
    for (int i = 0; i < 30; ++i)
        ReadBlock(100);
    EXPECT_EQ(mClock.Sleeps().size(), waited);  // three seconds' worth at once
    ReadBlock(100);
    ASSERT_EQ(mClock.Sleeps().size(), waited + 1);
    EXPECT_EQ(mClock.Sleeps().back(), 100 * kMs);
}

TEST_F(PacedPull, EmptyBlocksMoveNothingInTime)
{
    for (int i = 0; i < 10; ++i)
        ReadBlock(100);
    ReadBlock(0);
    ReadBlock(0);
    EXPECT_TRUE(mClock.Sleeps().empty());
    ReadBlock(100);
    EXPECT_EQ(mClock.Sleeps(), std::vector<int64_t>{100 * kMs});
}

TEST_F(PacedPull, AClockSetBackIsFollowed)
{
    for (int i = 0; i < 12; ++i)
        ReadBlock(100);
    mClock.Set(mClock.Now() - 60 * kS);
    for (int i = 0; i < 3; ++i)
        ReadBlock(100);
    // The first read after the jump waits for its due time, a minute and a
    // block away; the rhythm then goes on.
    EXPECT_EQ(mClock.Sleeps(), (std::vector<int64_t>{100 * kMs, 100 * kMs, 60 * kS + 100 * kMs, 100 * kMs,
                                                     100 * kMs}));
}

// An agent that ends every wait at once: it is handed each block's due time
// on the one schedule, without a bound on the wait.
TEST_F(PacedPull, AnAgentWaitsForEachDueTimeWithoutBound)
{
    class CAnsweringAgent final : public CAbstractControlAgent {
    public:
        intptr_t BeginScope(int) override { return 0; }
        void EndScope(intptr_t, int) override {}
        int QueryState(int) override { return 0; }
        void Unblock(int) override {}
        void HandleError(int32_t, int) override {}
        bool Wait(const LXTimeStamp& due, const Int64& longest) override
        {
            mWaits.push_back({due, longest});
            return false;
        }
        void Attach(void*) override {}
        void Detach(void*) override {}
        void AddDependency(void*) override {}
        void RemoveDependency(void*) override {}
        std::vector<std::pair<Int64, Int64>> mWaits;
    };
    CCountedPtr<CAnsweringAgent> agent(new CAnsweringAgent);
    const int64_t start = mClock.Now();
    int32_t frames[100] = {};
    for (int i = 0; i < 14; ++i) {
        CSocketWriteRequest block(0, 100, FramesAt(frames));
        block.mControlAgent = agent;
        EXPECT_EQ(mPaced->ForwardPeek(block), 100);
    }
    ASSERT_EQ(agent->mWaits.size(), 14u);
    for (size_t i = 0; i < agent->mWaits.size(); ++i) {
        EXPECT_EQ(agent->mWaits[i].first, start - kS + static_cast<int64_t>(i + 1) * 100 * kMs) << i;
        EXPECT_EQ(agent->mWaits[i].second, 0x3FFFFFFFFFFFFFFF) << i;
    }
    EXPECT_TRUE(mClock.Sleeps().empty());
}

TEST_F(PacedPull, KeepsAFailureAlreadyRecorded)
{
    int32_t frame = 0;
    CSocketWriteRequest block(0, 1, FramesAt(&frame));
    block.SetResult(kSocketIOError, 0, false);
    mPaced->ForwardPeek(block);
    EXPECT_EQ(block.mResult, kSocketIOError);
}

// Any rate is taken; one that is not above zero paces nothing.
TEST(PacedSocket, AcceptsAnyRate)
{
    CNoxManualClock clock;
    for (double rate : {0.0, -25.0, std::nan("")}) {
        SCOPED_TRACE(rate);
        CCountedPtr<CDataShapeSource> source = MakeDataSource(3000);
        CCountedPtr<TPacedSocket<CDataForwardPullSocket>> paced(
            new TPacedSocket<CDataForwardPullSocket>(CCountedPtr<CDataPullSocket>(source.get()), rate));
        std::vector<int32_t> buffer(1000);
        for (Int64 position = 0; position < 3000; position += 1000) {
            CSocketReadRequest request(kSequential, 1000, FramesAt(buffer.data()));
            EXPECT_EQ(paced->Read(request), 1000);
        }
    }
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_THROW(TPacedSocket<CDataForwardPullSocket>(CCountedPtr<CDataPullSocket>(), 1000.0), int);
}

// ---- Fault injection

// Scripted random numbers; counts the draws.
std::mutex gDrawLock;
std::deque<uint32_t> gDraws;
int gDrawn = 0;

uint32_t ScriptedRandom()
{
    std::lock_guard<std::mutex> lock(gDrawLock);
    ++gDrawn;
    if (gDraws.empty())
        return 0;
    const uint32_t value = gDraws.front();
    gDraws.pop_front();
    return value;
}

uint32_t Fraction(double x)
{
    return static_cast<uint32_t>(std::ceil(x / 2.32831e-10));
}

class FaultInjection : public testing::Test {
protected:
    void SetUp() override
    {
        gDraws.clear();
        gDrawn = 0;
        mPrevious = NoxInstallRandomHook(&ScriptedRandom);
    }
    void TearDown() override { NoxInstallRandomHook(mPrevious); }

    CSocketReadRequest* NewRead(Int64 frames, int32_t flags, LXTimeStamp deadline)
    {
        mBuffer.assign(static_cast<size_t>(frames), -1);
        mRequest.reset(new CSocketReadRequest(kSequential, frames, FramesAt(mBuffer.data()), flags, deadline));
        return mRequest.get();
    }

    CNoxManualClock mClock;
    NoxRandomHook mPrevious = nullptr;
    std::vector<int32_t> mBuffer;
    std::unique_ptr<CSocketReadRequest> mRequest;
    CCountedPtr<CDataShapeSource> mSource = MakeDataSource(100000);
};

struct PartialCase {
    const char* name;
    double probability;
    double meanFraction;
    std::vector<uint32_t> draws;
    bool hasDeadline;
    Int64 moved;
    int32_t result;
    int drawn;
};

class PartialReads : public FaultInjection, public testing::WithParamInterface<PartialCase> {};

TEST_P(PartialReads, CutsRequestsAsTheDrawsSay)
{
    const PartialCase& c = GetParam();
    gDraws.assign(c.draws.begin(), c.draws.end());
    TPartialReadTimeoutsGeneratorSocket<CDataForwardPullSocket> socket(
        CCountedPtr<CDataPullSocket>(mSource.get()), c.probability, c.meanFraction, false);
    CSocketReadRequest* read = NewRead(100, 0, c.hasDeadline ? mClock.Now() + 50 * kMs : kLXTimeStampUnlimited);
    EXPECT_EQ(socket.Read(*read), c.moved);
    EXPECT_EQ(read->mResult, c.result);
    EXPECT_EQ(gDrawn, c.drawn);
    EXPECT_EQ(socket.GetInjectedCount(), c.result == kSocketTimeout ? 1 : 0);
    EXPECT_EQ(mSource->mCalls.size(), c.moved > 0 || c.result == 0 ? 1u : 0u);
    EXPECT_EQ(std::vector<int32_t>(mBuffer.begin(), mBuffer.begin() + c.moved), Iota(0, c.moved));
    EXPECT_TRUE(mClock.Sleeps().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Draws, PartialReads,
    testing::Values(PartialCase{"NeverWithProbabilityZero", 0.0, 0.5, {0}, true, 100, 0, 1},
                    PartialCase{"NoDeadlineNoDraw", 1.0, 0.5, {}, false, 100, 0, 0},
                    PartialCase{"CutToAQuarter", 1.0, 0.5, {0, Fraction(0.25)}, true, 25, kSocketTimeout, 2},
                    PartialCase{"CutToNothing", 1.0, 0.0, {0, Fraction(0.4)}, true, 0, kSocketTimeout, 2},
                    PartialCase{"WholeFractionPasses", 1.0, 1.0, {0, Fraction(0.9)}, true, 100, 0, 2},
                    PartialCase{"DrawAboveProbability", 0.5, 0.5, {Fraction(0.75)}, true, 100, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultInjection, CutReadWaitsForItsDeadlineWhenAskedAndRaisesAsItsFlagsSay)
{
    TPartialReadTimeoutsGeneratorSocket<CSoundForwardPullSocket> socket(
        CCountedPtr<CSoundPullSocket>(MakeSoundSource(1000).get()), 1.0, 0.5, true);
    gDraws = {0, Fraction(0.5)};
    const LXTimeStamp deadline = mClock.Now() + 50 * kMs;
    CSocketReadRequest* read = NewRead(100, 0, deadline);
    EXPECT_EQ(socket.Read(*read), 50);
    EXPECT_EQ(read->mResult, kSocketTimeout);
    EXPECT_EQ(mClock.Now(), deadline);

    gDraws = {0, Fraction(0.5)};
    read = NewRead(100, CSocketRequest::kRaiseReadTimeout, mClock.Now() + 50 * kMs);
    try {
        socket.Read(*read);
        ADD_FAILURE() << "no time-out raised";
    } catch (int code) {
        EXPECT_EQ(code, kSocketTimeout);
    }
}

TEST_F(FaultInjection, InnerFailureIsNotOverwritten)
{
    mSource->mScript.push_back({10, kSocketIOError});
    gDraws = {0, Fraction(0.5)};
    TPartialReadTimeoutsGeneratorSocket<CDataForwardPullSocket> socket(
        CCountedPtr<CDataPullSocket>(mSource.get()), 1.0, 0.5, false);
    CSocketReadRequest* read = NewRead(100, 0, mClock.Now() + kS);
    EXPECT_EQ(socket.Read(*read), 10);
    EXPECT_EQ(read->mResult, kSocketIOError);
}

TEST_F(FaultInjection, CutWritePassesOnlyTheFirstPart)
{
    CCountedPtr<CDataShapeSink> sink = MakeDataSink();
    TPartialWriteTimeoutsGeneratorSocket<CDataForwardPushSocket> socket(CCountedPtr<CDataPushSocket>(sink.get()),
                                                                        1.0, 0.5, false);
    gDraws = {0, Fraction(0.3)};
    std::vector<int32_t> data = Iota(0, 100);
    CSocketWriteRequest write(0, 100, FramesAt(data.data()), 0, mClock.Now() + kS);
    EXPECT_EQ(socket.Write(write), 30);
    EXPECT_EQ(write.mResult, kSocketTimeout);
    EXPECT_EQ(sink->mValues, Iota(0, 30));
    EXPECT_EQ(socket.GetInjectedCount(), 1);
}

TEST_F(FaultInjection, OutageWaitsItOutOrFailsAtTheDeadline)
{
    const int64_t start = mClock.Now();
    TOutageGeneratorSocket<CDataForwardPullSocket> socket(CCountedPtr<CDataPullSocket>(mSource.get()), 2.0, 1.0,
                                                          0.0);
    CSocketReadRequest* read = NewRead(10, 0, start + 300 * kMs);
    EXPECT_EQ(socket.Read(*read), 0);
    EXPECT_EQ(read->mResult, kSocketTimeout);
    EXPECT_EQ(mClock.Now(), start + 300 * kMs);
    EXPECT_TRUE(mSource->mCalls.empty());
    EXPECT_TRUE(socket.IsInOutage());

    read = NewRead(10, 0, kLXTimeStampUnlimited);
    EXPECT_EQ(socket.Read(*read), 10);
    EXPECT_EQ(read->mResult, 0);
    EXPECT_EQ(mClock.Now(), start + kS);

    // Service resumes at the first read after the outage, for the up time.
    read = NewRead(10, 0, kLXTimeStampUnlimited);
    EXPECT_EQ(socket.Read(*read), 10);
    EXPECT_FALSE(socket.IsInOutage());
    mClock.Advance(1900 * kMs);
    read = NewRead(10, 0, kLXTimeStampUnlimited);
    EXPECT_EQ(socket.Read(*read), 10);
    EXPECT_EQ(mClock.Now(), start + 2900 * kMs);
    mClock.Advance(100 * kMs);
    read = NewRead(10, 0, mClock.Now() + kS);  // at the same instant as the outage end
    EXPECT_EQ(socket.Read(*read), 0);
    EXPECT_EQ(read->mResult, kSocketTimeout);
}

// ---- Frame-rate measuring

class FrameRate : public testing::Test {
protected:
    using Socket = TFrameRateMeasuringSocket<CDataForwardPullSocket>;

    CCountedPtr<Socket> Make(const char* name, double initial, double tolerance, LXDuration interval, double weight,
                             LXDuration window)
    {
        return CCountedPtr<Socket>(new Socket(CCountedPtr<CDataPullSocket>(mSource.get()), initial, name,
                                              CCountedPtr<CRelayLogger>(mLog.get()), tolerance, interval, weight,
                                              window, false));
    }
    void Read(Socket& socket, Int64 frames, Int64 position = kSequential)
    {
        std::vector<int32_t> buffer(static_cast<size_t>(std::max<Int64>(frames, 1)));
        CSocketReadRequest request(position, frames, FramesAt(buffer.data()));
        socket.Read(request);
    }

    CNoxManualClock mClock;
    CCountedPtr<CLines> mLog{new CLines()};
    CCountedPtr<CDataShapeSource> mSource = MakeDataSource(1'000'000);
};

TEST_F(FrameRate, EstimatesPerWindowAndReportsOutsideTheBand)
{
    CCountedPtr<Socket> socket = Make("reader", 0.0, 0.1, 0, 1.0, 100 * kMs);
    Read(*socket, 100);
    EXPECT_EQ(socket->GetLastFrameRate(), 0.0);  // the first block only starts the window
    mClock.Advance(50 * kMs);
    Read(*socket, 50);
    EXPECT_TRUE(mLog->mLines.empty());
    mClock.Advance(50 * kMs);
    Read(*socket, 50);
    EXPECT_DOUBLE_EQ(socket->GetLastFrameRate(), 1000.0);
    ASSERT_EQ(mLog->mLines.size(), 1u);
    EXPECT_EQ(mLog->mLines[0], "reader: frame rate estimate is now 1000.00 frames/sec.");
    EXPECT_EQ(mLog->mLevels[0], 3);
    mClock.Advance(100 * kMs);
    Read(*socket, 105);  // +5 %: inside the band
    EXPECT_DOUBLE_EQ(socket->GetLastFrameRate(), 1050.0);
    EXPECT_DOUBLE_EQ(socket->GetLastReportedFrameRate(), 1000.0);
    mClock.Advance(100 * kMs);
    Read(*socket, 120);
    ASSERT_EQ(mLog->mLines.size(), 2u);
    EXPECT_EQ(mLog->mLines[1], "reader: frame rate estimate is now 1200.00 frames/sec.");
}

TEST_F(FrameRate, WeightsSmoothTheEstimateAndTheIntervalForcesReports)
{
    CCountedPtr<Socket> socket = Make("w", 1000.0, 10.0, 150 * kMs, 0.25, 0);
    Read(*socket, 1);
    mClock.Advance(100 * kMs);
    Read(*socket, 200);  // 2000 fps measured
    EXPECT_DOUBLE_EQ(socket->GetLastFrameRate(), 1250.0);
    EXPECT_TRUE(mLog->mLines.empty());
    mClock.Advance(100 * kMs);
    Read(*socket, 200);
    ASSERT_EQ(mLog->mLines.size(), 1u);
    EXPECT_EQ(mLog->mLines[0], "w: frame rate estimate is now 1437.50 frames/sec.");
}

TEST_F(FrameRate, FollowsPositionsAndIgnoresEmptyBlocks)
{
    CCountedPtr<Socket> socket = Make(nullptr, 0.0, 0.1, 0, 1.0, 0);
    Read(*socket, 10, 1000);
    EXPECT_EQ(socket->GetPos(), 1010);
    Read(*socket, 10);
    EXPECT_EQ(socket->GetPos(), 1020);
    Read(*socket, 0);
    EXPECT_EQ(socket->GetPos(), 1020);
    EXPECT_EQ(std::string(socket->GetName()).rfind("TFrameRateMeasuringSocket", 0), 0u) << socket->GetName();
    // No time has passed since the window started: no estimate of an
    // endless rate.
    EXPECT_TRUE(mLog->mLines.empty());
    mClock.Advance(kS);
    Read(*socket, 10);
    ASSERT_EQ(mLog->mLines.size(), 1u);  // initial rate 0: the first estimate is always reported
    EXPECT_EQ(mLog->mLines[0], std::string(socket->GetName()) + ": frame rate estimate is now 20.00 frames/sec.");
}

TEST_F(FrameRate, ANullLoggerStillUpdatesTheReport)
{
    Socket socket(CCountedPtr<CDataPullSocket>(mSource.get()), 0.0, "n", CCountedPtr<CRelayLogger>(), 0.1, 0, 1.0, 0,
                  true);
    Read(socket, 10);
    mClock.Advance(kS);
    Read(socket, 10);
    EXPECT_DOUBLE_EQ(socket.GetLastReportedFrameRate(), 10.0);
}

TEST_F(FrameRate, VerboseTraceNamesEachBlock)
{
    Socket socket(CCountedPtr<CDataPullSocket>(mSource.get()), 0.0, "v", CCountedPtr<CRelayLogger>(mLog.get()), 0.1,
                  0, 1.0, kS, true);
    Read(socket, 7, 40);
    ASSERT_EQ(mLog->mLines.size(), 1u);
    EXPECT_EQ(mLog->mLevels[0], 2);
    EXPECT_EQ(mLog->mLines[0].rfind("v: 40/7/7 at ", 0), 0u) << mLog->mLines[0];
    EXPECT_NE(mLog->mLines[0].find(", sideband: "), std::string::npos);
}

// ---- Throughput measuring

// Moves the manual clock on by a stage's duration before each checkpoint.
template <class Base>
class TStagedThroughput : public TThroughputMeasuringSocket<Base> {
public:
    using TThroughputMeasuringSocket<Base>::TThroughputMeasuringSocket;
    void StageCheckpoint(int stage) override
    {
        if (mClock)
            mClock->Advance(mDurations[stage]);
        TThroughputMeasuringSocket<Base>::StageCheckpoint(stage);
    }
    CNoxManualClock* mClock = nullptr;
    int64_t mDurations[4] = {};
};

TEST(ThroughputMeasuring, ReportsTheThreeStagesOnOneLine)
{
    CNoxManualClock clock;
    CCountedPtr<CLines> log(new CLines());
    CCountedPtr<CDataShapeSource> source = MakeDataSource(1'000'000);
    TStagedThroughput<CDataForwardPullSocket> socket(CCountedPtr<CDataPullSocket>(source.get()), "reader",
                                                     CCountedPtr<CRelayLogger>(log.get()), 0.1, 0, 1.0, 0);
    socket.mClock = &clock;
    socket.mDurations[1] = 800 * kMs;
    socket.mDurations[2] = 10 * kMs;
    socket.mDurations[3] = 250 * kMs;
    std::vector<int32_t> buffer(1000);
    for (int i = 0; i < 2; ++i) {
        CSocketReadRequest read(kSequential, 1000, FramesAt(buffer.data()));
        EXPECT_EQ(socket.Read(read), 1000);
    }
    ASSERT_EQ(log->mLines.size(), 1u);
    EXPECT_EQ(log->mLines[0],
              "reader: throughput estimates are now: 1250.000fps Input, 100000.000fps Conversion, 4000.000fps Output.");
    EXPECT_EQ(log->mLevels[0], 3);
    EXPECT_DOUBLE_EQ(socket.GetLastReportedThroughput(0), 1250.0);

    // Inside the band nothing more is written; a stage that doubles is.
    CSocketReadRequest same(kSequential, 1000, FramesAt(buffer.data()));
    socket.Read(same);
    EXPECT_EQ(log->mLines.size(), 1u);
    socket.mDurations[3] = 125 * kMs;
    CSocketReadRequest faster(kSequential, 1000, FramesAt(buffer.data()));
    socket.Read(faster);
    ASSERT_EQ(log->mLines.size(), 2u);
    EXPECT_NE(log->mLines[1].find("8000.000fps Output."), std::string::npos);
}

TEST(ThroughputMeasuring, LeavesOutStagesWithoutTimeAndEmptyTransfers)
{
    CNoxManualClock clock;
    CCountedPtr<CLines> log(new CLines());
    CCountedPtr<CDataShapeSource> source = MakeDataSource(1'000'000);
    TStagedThroughput<CDataForwardPullSocket> socket(CCountedPtr<CDataPullSocket>(source.get()), nullptr,
                                                     CCountedPtr<CRelayLogger>(log.get()), 0.1, 0, 1.0, 0);
    socket.mClock = &clock;
    socket.mDurations[1] = 100 * kMs;
    std::vector<int32_t> buffer(100);
    CSocketReadRequest empty(kSequential, 0, FramesAt(buffer.data()));
    socket.Read(empty);
    EXPECT_EQ(socket.GetLastThroughput(0), 0.0);
    for (int i = 0; i < 2; ++i) {
        CSocketReadRequest read(kSequential, 100, FramesAt(buffer.data()));
        socket.Read(read);
    }
    ASSERT_EQ(log->mLines.size(), 1u);
    const std::string& line = log->mLines[0];
    EXPECT_NE(line.find("TStagedThroughput"), std::string::npos) << line;
    EXPECT_NE(line.find(": throughput estimates are now: 1000.000fps Input."), std::string::npos) << line;
}

TEST(ThroughputMeasuring, NamesStagesAndComputesThroughput)
{
    using Socket = TThroughputMeasuringSocket<CSoundForwardPushSocket>;
    EXPECT_STREQ(Socket::GetStageName(0), "Input");
    EXPECT_STREQ(Socket::GetStageName(1), "Conversion");
    EXPECT_STREQ(Socket::GetStageName(2), "Output");
    EXPECT_STREQ(Socket::GetStageName(3), "<Invalid>");
    EXPECT_STREQ(Socket::GetStageName(-1), "<Invalid>");
    EXPECT_EQ(Socket::CalcThroughput(100, 0.5), 200.0);
    EXPECT_EQ(Socket::CalcThroughput(100, 0.0), 0.0);
    EXPECT_EQ(Socket::CalcThroughput(0, 1.0), 0.0);
    EXPECT_EQ(Socket::CalcThroughput(100, -1.0), 0.0);
}

template <class Direction>
class MeasuringTest : public testing::Test {};
TYPED_TEST_SUITE(MeasuringTest, AllDirections, DirectionNames);

TYPED_TEST(MeasuringTest, PassesEveryTransferThroughUnchanged)
{
    CNoxManualClock clock;
    TypeParam rate;
    CCountedPtr<TFrameRateMeasuringSocket<typename TypeParam::Base>> meter(
        new TFrameRateMeasuringSocket<typename TypeParam::Base>(rate.Inner(1000, 64), 0.0, "m",
                                                                CCountedPtr<CRelayLogger>(), 0.1, 0, 1.0, 0, false));
    Outcome outcome = rate.Run(*meter, 1000, 64);
    EXPECT_EQ(outcome.moved, 1000);
    EXPECT_EQ(outcome.far, Iota(0, 1000));
    EXPECT_EQ(meter->GetPos(), 1000);

    TypeParam throughput;
    CCountedPtr<TThroughputMeasuringSocket<typename TypeParam::Base>> timer(
        new TThroughputMeasuringSocket<typename TypeParam::Base>(throughput.Inner(1000, 64), "t",
                                                                 CCountedPtr<CRelayLogger>(), 0.1, 0, 1.0, 0));
    outcome = throughput.Run(*timer, 1000, 64);
    EXPECT_EQ(outcome.moved, 1000);
    EXPECT_EQ(outcome.far, Iota(0, 1000));
}

}  // namespace
