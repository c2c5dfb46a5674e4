#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable-core/sockets/core/CDataForwardPullSocket.h"
#include "portable-core/sockets/core/CDataForwardPumpSocket.h"
#include "portable-core/sockets/core/CDataForwardPushSocket.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

namespace {

using namespace socket_fixtures;
using Log = std::vector<std::string>;
using PullRecorder = THookRecorder<CDataForwardPullSocket>;
using PushRecorder = THookRecorder<CDataForwardPushSocket>;
using PumpRecorder = THookRecorder<CDataForwardPumpSocket>;

TEST(CDataForwardPullSocket, BarePassThrough)
{
    CCountedPtr<CTestSource> source(new CTestSource(10));
    source->AddTag(2);
    CCountedPtr<CDataForwardPullSocket> forward(new CDataForwardPullSocket(source));
    EXPECT_EQ(forward->GetFrameCount(), 10);
    int32_t data[8] = {};
    CSocketReadRequest request(6, 8, FramesAt(data));
    EXPECT_EQ(forward->Read(request), 4);
    EXPECT_EQ(request.mResult, kSocketEndOfStream);
    EXPECT_EQ(data[0], 6);
    EXPECT_EQ(request.mSidebands.GetCount(), 0);
    CSocketReadRequest tagged(0, 4, FramesAt(data));
    forward->Read(tagged);
    EXPECT_EQ(tagged.mSidebands.GetCount(), 1);
    try {
        CDataForwardPullSocket none{CCountedPtr<CDataPullSocket>()};
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidPointer);
    }
}

// A bare forward socket takes the short way to its inner socket; a request
// that failed already, or a socket whose inner one was taken away, must still
// end at the forward socket.
TEST(CDataForwardSockets, BareSocketsStopFailedRequestsAndMissingInnerSockets)
{
    CCountedPtr<CTestSource> source(new CTestSource(10));
    CCountedPtr<CDataForwardPullSocket> pull(new CDataForwardPullSocket(source));
    CCountedPtr<CTestSink> sink(new CTestSink);
    CCountedPtr<CDataForwardPushSocket> push(new CDataForwardPushSocket(sink));
    int32_t data[4] = {};

    CSocketReadRequest failedRead(0, 4, FramesAt(data));
    failedRead.mResult = kSocketTimeout;
    EXPECT_EQ(pull->Read(failedRead), 0);
    EXPECT_EQ(failedRead.mResult, kSocketTimeout);
    CSocketWriteRequest failedWrite(0, 4, FramesAt(data));
    failedWrite.mResult = kSocketTimeout;
    EXPECT_EQ(push->Write(failedWrite), 0);
    EXPECT_EQ(failedWrite.mResult, kSocketTimeout);
    EXPECT_TRUE(source->mCalls.empty());
    EXPECT_TRUE(sink->mCalls.empty());

    pull->GetInner() = nullptr;
    push->GetInner() = nullptr;
    CSocketReadRequest read(0, 4, FramesAt(data));
    EXPECT_EQ(pull->Read(read), 0);
    EXPECT_EQ(read.mResult, kSocketStateError);
    CSocketWriteRequest write(0, 4, FramesAt(data));
    EXPECT_EQ(push->Write(write), 0);
    EXPECT_EQ(write.mResult, kSocketStateError);
}

// A pump passes bare forward sockets by, but not a decorator behind them, nor
// a bare socket that has lost its inner one.
TEST(CDataForwardSockets, PumpThroughBareSocketsReachesTheDecoratorBehindThem)
{
    CCountedPtr<CTestSource> source(new CTestSource(10));
    source->AddTag(1);
    source->AddTag(5);
    CCountedPtr<PullRecorder> recorder(new PullRecorder(CCountedPtr<CDataPullSocket>(source)));
    CCountedPtr<CDataForwardPullSocket> inner(new CDataForwardPullSocket(recorder));
    CCountedPtr<CDataForwardPullSocket> outer(new CDataForwardPullSocket(inner));
    CCountedPtr<CTestSink> sink(new CTestSink);
    CCountedPtr<CDataPumpSocket> pump = outer->CreatePump(sink, 4, nullptr, false, "pump");
    ASSERT_TRUE(pump);

    CSocketRequest request(false, 0, -1, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, 0), 10);
    EXPECT_EQ(request.mResult, 0);
    EXPECT_EQ(recorder->mLog, (Log{"begin", "acquired", "peek 4", "end 4", "begin", "acquired", "peek 4", "end 4",
                                   "begin", "acquired", "peek 2", "end 2"}));
    ASSERT_EQ(sink->mCalls.size(), 3u);
    EXPECT_EQ(sink->mCalls[0].sidebands, (std::vector<Int64>{1}));
    EXPECT_EQ(sink->mCalls[1].sidebands, (std::vector<Int64>{5}));
    EXPECT_EQ(sink->mValues.size(), 10u);

    inner->GetInner() = nullptr;
    CSocketRequest cut(false, 0, 4, CFramePointer{});
    EXPECT_EQ(pump->Pump(cut, 0), 0);
    EXPECT_EQ(cut.mResult, kSocketStateError);
    EXPECT_EQ(sink->mCalls.size(), 3u);
}

TEST(CDataForwardSockets, ADecoratorCopiedFromABareSocketThatWasReadRunsItsHooks)
{
    // The bare socket has been read (and walked past by a pump) before the
    // copy is made; the copy is of another class and must not pass reads on
    // as a bare socket does.
    CCountedPtr<CTestSource> source(new CTestSource(10));
    CCountedPtr<CDataForwardPullSocket> bare(new CDataForwardPullSocket(source));
    CCountedPtr<CDataPumpSocket> warmUp = bare->CreatePump(CCountedPtr<CDataPushSocket>(new CTestSink), 4, nullptr,
                                                           false, "warm-up");
    ASSERT_TRUE(warmUp);
    CSocketRequest first(false, 0, 4, CFramePointer{});
    EXPECT_EQ(warmUp->Pump(first, 0), 4);

    CCountedPtr<PullRecorder> copy(new PullRecorder(static_cast<const CDataForwardPullSocket&>(*bare)));
    int32_t data[3] = {};
    CSocketReadRequest read(0, 3, FramesAt(data));
    EXPECT_EQ(copy->Read(read), 3);
    CCountedPtr<CDataForwardPullSocket> front(new CDataForwardPullSocket(copy));
    CCountedPtr<CTestSink> sink(new CTestSink);
    CCountedPtr<CDataPumpSocket> pump = front->CreatePump(sink, 4, nullptr, false, "pump");
    ASSERT_TRUE(pump);
    CSocketRequest request(false, 0, 4, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, 0), 4);
    EXPECT_EQ(copy->mLog, (Log{"begin", "acquired", "peek 3", "end 3", "begin", "acquired", "peek 4", "end 4"}));
    EXPECT_EQ(sink->mValues.size(), 4u);
}

TEST(CDataForwardPullSocket, HookOrderAndPeekFailure)
{
    CCountedPtr<CTestSource> source(new CTestSource(10));
    CCountedPtr<PullRecorder> recorder(new PullRecorder(CCountedPtr<CDataPullSocket>(source)));
    int32_t data[5] = {};
    CSocketReadRequest plain(0, 5, FramesAt(data));
    EXPECT_EQ(recorder->Read(plain), 5);
    EXPECT_EQ(recorder->mLog, (Log{"begin", "acquired", "peek 5", "end 5"}));

    // A peek that times out after 3 of 5 frames.
    recorder->mLog.clear();
    recorder->mPeekFailure = kSocketTimeout;
    recorder->mPeekFrames = 3;
    CSocketReadRequest peeked(0, 5, FramesAt(data));
    EXPECT_EQ(recorder->Read(peeked), 3);
    EXPECT_EQ(peeked.mResult, kSocketTimeout);
    EXPECT_EQ(recorder->mLog, (Log{"begin", "acquired", "peek 5", "end 3"}));
}

TEST(CDataForwardPullSocket, FailedBeginOrFailedRequestLeavesTheInnerSocketAlone)
{
    CCountedPtr<CTestSource> source(new CTestSource(10));
    CCountedPtr<PullRecorder> recorder(new PullRecorder(CCountedPtr<CDataPullSocket>(source)));
    int32_t data[5] = {};
    recorder->mBeginFailure = kSocketStateError;
    CSocketReadRequest failing(0, 5, FramesAt(data));
    EXPECT_EQ(recorder->Read(failing), 0);
    EXPECT_EQ(failing.mResult, kSocketStateError);

    recorder->mBeginFailure = 0;
    CSocketReadRequest failed(0, 5, FramesAt(data));
    failed.mResult = kSocketStateError;
    EXPECT_EQ(recorder->Read(failed), 0);
    EXPECT_TRUE(source->mCalls.empty());
    EXPECT_EQ(recorder->mLog, (Log{"begin", "begin"}));
}

TEST(CDataForwardPullSocket, AbortOnceWhenTheInnerReadThrows)
{
    CCountedPtr<CTestSource> source(new CTestSource(10));
    source->mScript.push_back({-1, static_cast<int32_t>(0x80004005), true});
    CCountedPtr<PullRecorder> recorder(new PullRecorder(CCountedPtr<CDataPullSocket>(source)));
    int32_t data[5] = {};
    CSocketReadRequest request(0, 5, FramesAt(data));
    try {
        recorder->Read(request);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, static_cast<int32_t>(0x80004005));
    }
    EXPECT_EQ(recorder->mLog, (Log{"begin", "abort"}));
}

TEST(CDataForwardPushSocket, HookOrderPeekFailureAndFlush)
{
    CCountedPtr<CTestSink> sink(new CTestSink);
    CCountedPtr<PushRecorder> recorder(new PushRecorder(CCountedPtr<CDataPushSocket>(sink)));
    int32_t data[5] = {1, 2, 3, 4, 5};
    CSocketWriteRequest plain(0, 5, FramesAt(data));
    EXPECT_EQ(recorder->Write(plain), 5);
    EXPECT_EQ(recorder->mLog, (Log{"begin", "acquired", "peek 5", "end 5"}));
    EXPECT_EQ(sink->mValues, (std::vector<int32_t>{1, 2, 3, 4, 5}));

    recorder->mLog.clear();
    recorder->mPeekFailure = kSocketTimeout;
    recorder->mPeekFrames = 3;
    CSocketWriteRequest peeked(5, 5, FramesAt(data));
    EXPECT_EQ(recorder->Write(peeked), 3);
    EXPECT_EQ(peeked.mResult, kSocketTimeout);
    EXPECT_EQ(sink->mCalls.size(), 1u);  // the inner socket is not written

    EXPECT_EQ(recorder->Flush(false), 0);
    EXPECT_EQ(sink->mFlushes, 1);
}

TEST(CDataForwardPushSocket, AbortOnceWhenTheInnerWriteThrows)
{
    CCountedPtr<CTestSink> sink(new CTestSink);
    sink->mScript.push_back({-1, kSocketIOError, true});
    CCountedPtr<PushRecorder> recorder(new PushRecorder(CCountedPtr<CDataPushSocket>(sink)));
    int32_t data[2] = {};
    CSocketWriteRequest request(0, 2, FramesAt(data));
    EXPECT_THROW(recorder->Write(request), int);
    EXPECT_EQ(recorder->mLog, (Log{"begin", "acquired", "peek 2", "abort"}));
}

struct ForwardPumpTest : testing::Test {
    CCountedPtr<PumpRecorder> Make(Int64 blockSize)
    {
        CCountedPtr<CDataPumpSocket> pump = source->CreatePump(sink, blockSize, nullptr, false, "inner");
        return CCountedPtr<PumpRecorder>(new PumpRecorder(pump));
    }
    CCountedPtr<CTestSource> source{new CTestSource(6)};
    CCountedPtr<CTestSink> sink{new CTestSink};
};

TEST_F(ForwardPumpTest, HooksRunForEveryBlock)
{
    CCountedPtr<PumpRecorder> recorder = Make(4);
    CSocketRequest request(false, 0, -1, CFramePointer{});
    EXPECT_EQ(recorder->Pump(request, 0), 6);
    EXPECT_EQ(recorder->mLog, (Log{"begin", "acquired", "peek 4", "end 4", "begin", "acquired", "peek 2", "end 2"}));
    EXPECT_EQ(sink->mValues.size(), 6u);
}

TEST_F(ForwardPumpTest, FailingBeginStopsBeforeTheRead)
{
    CCountedPtr<PumpRecorder> recorder = Make(4);
    recorder->mBeginFailure = kSocketStateError;
    CSocketRequest request(false, 0, -1, CFramePointer{});
    EXPECT_EQ(recorder->Pump(request, 0), 0);
    EXPECT_EQ(request.mResult, kSocketStateError);
    EXPECT_TRUE(source->mCalls.empty());
    EXPECT_EQ(recorder->mLog, (Log{"begin"}));
}

TEST_F(ForwardPumpTest, PeekDecidesWhatTheSinkIsOffered)
{
    CCountedPtr<PumpRecorder> recorder = Make(4);
    recorder->mPeekFailure = kSocketTimeout;
    recorder->mPeekFrames = 1;
    CSocketRequest failing(false, 0, -1, CFramePointer{});
    EXPECT_EQ(recorder->Pump(failing, 0), 0);
    EXPECT_EQ(failing.mResult, kSocketTimeout);
    EXPECT_TRUE(sink->mCalls.empty());
    EXPECT_EQ(recorder->mLog, (Log{"begin", "acquired", "peek 4"}));
}

TEST_F(ForwardPumpTest, AbortOnceWhenTheSinkThrows)
{
    CCountedPtr<PumpRecorder> recorder = Make(4);
    sink->mScript.push_back({-1, kSocketIOError, true});
    CSocketRequest request(false, 0, -1, CFramePointer{});
    EXPECT_THROW(recorder->Pump(request, 0), int);
    EXPECT_EQ(recorder->mLog, (Log{"begin", "acquired", "peek 4", "abort"}));
}

TEST_F(ForwardPumpTest, NestedForwardPumpsRunTheOuterHooksOnly)
{
    CCountedPtr<PumpRecorder> inner = Make(4);
    CCountedPtr<PumpRecorder> outer(new PumpRecorder(CCountedPtr<CDataPumpSocket>(inner)));
    CSocketRequest request(false, 0, -1, CFramePointer{});
    EXPECT_EQ(outer->Pump(request, 0), 6);
    EXPECT_EQ(outer->mLog.size(), 8u);
    EXPECT_TRUE(inner->mLog.empty());
}

} // namespace

namespace {

TEST(CDataForwardPumpSocket, NullInnerPumpThrows)
{
    try {
        socket_fixtures::THookRecorder<CDataForwardPumpSocket> none{CCountedPtr<CDataPumpSocket>()};
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidPointer);
    }
}

} // namespace
