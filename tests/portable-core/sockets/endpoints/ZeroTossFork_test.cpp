/*
 * Drives the data and sound sockets, mostly with recording sinks, and checks what each write
 * reports. WriteFrames returns both the accepted frame count and the result, because a fork can
 * report a full count together with an error. SinkTaking makes outputs that fall short on purpose,
 * and the fork tests read the calls, values and flushes the sinks recorded to see which outputs
 * were reached.
 */
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/sockets/endpoints/CDataForkSocket.h"
#include "portable-core/sockets/endpoints/CDataTossSocket.h"
#include "portable-core/sockets/endpoints/CDataZeroPullSocket.h"
#include "portable-core/sockets/endpoints/CSoundForkSocket.h"
#include "tests/portable-core/sockets/SocketFixtures.h"
#include "tests/portable-core/sockets/SoundFixtures.h"

using namespace socket_fixtures;

namespace {

struct WriteOutcome {
    Int64 frames;
    int32_t result;
};

// The request lives only for this call, so mResult is returned next to the count. Each frame's
// value equals its index, which lets a test see where in the block a sink started.
WriteOutcome WriteFrames(CDataPushSocket& socket, Int64 count, int32_t auxType = 0, intptr_t auxPar = 0,
                         const LXTimeStamp& deadline = kLXTimeStampUnlimited)
{
    std::vector<int32_t> frames(static_cast<size_t>(count));
    for (Int64 i = 0; i < count; ++i)
        frames[static_cast<size_t>(i)] = static_cast<int32_t>(i);
    CSocketWriteRequest request(kSequential, count, FramesAt(frames.data()), 0, deadline);
    request.mAuxParType = auxType;
    request.mAuxPar = auxPar;
    const Int64 n = socket.Write(request);
    return {n, request.mResult};
}

CCountedPtr<CTestSink> SinkTaking(Int64 limit)
{
    CCountedPtr<CTestSink> sink(new CTestSink());
    // A negative limit leaves the script empty, and such a sink takes whole blocks; 0 or more
    // scripts an answer with that limit.
    if (limit >= 0)
        sink->mScript.push_back({limit, 1, false});
    return sink;
}

}  // namespace

TEST(CDataZeroPullSocket, ServesEveryReadInFullWithZeroes)
{
    CCountedPtr<CDataZeroPullSocket> zero(new CDataZeroPullSocket(Int32Traits(), kSequential));
    // Filled with 7 so that the zeroes can only come from the read.
    std::vector<int32_t> frames(100, 7);
    CSocketReadRequest read(12345, 100, FramesAt(frames.data()));
    EXPECT_EQ(zero->Read(read), 100);
    EXPECT_EQ(read.mResult, 0);
    EXPECT_EQ(frames, std::vector<int32_t>(100, 0));

    CSocketReadRequest noBuffer(0, 100, CFramePointer());
    EXPECT_EQ(zero->Read(noBuffer), 100);
    EXPECT_EQ(noBuffer.mResult, 0);
    EXPECT_EQ(zero->GetFrameCount(), kSequential);
}

TEST(CDataTossSocket, TakesEverythingIncludingNothing)
{
    CCountedPtr<CDataTossSocket> toss(new CDataTossSocket(Int32Traits()));
    EXPECT_EQ(WriteFrames(*toss, 0).frames, 0);
    EXPECT_EQ(WriteFrames(*toss, 0).result, 0);
    EXPECT_EQ(WriteFrames(*toss, 64).frames, 64);
    EXPECT_EQ(toss->Flush(true), 0);
}

// Two outputs and what each accepts of a 20-frame block.
struct ForkCase {
    const char* name;
    Int64 firstTakes;   // -1: all
    Int64 secondTakes;  // -1: all
    size_t secondWrites;
    // The count the fork returns, which is not the smallest of the outputs: when only the second
    // falls short it is still 20.
    Int64 frames;
    int32_t result;
};

class ForkDistribution : public ::testing::TestWithParam<ForkCase> {};

// Outputs are written in the order they were added. In FirstShort the first takes 10 of 20, so the
// fork returns 10 with kSocketIOError and the second is never called. In SecondShort both are
// called once and the fork returns 20, again with the error, so the count alone does not tell
// success.
TEST_P(ForkDistribution, StopsAtTheFirstFailingOutput)
{
    const ForkCase& c = GetParam();
    CCountedPtr<CDataForkSocket> fork(new CDataForkSocket(Int32Traits(), false));
    CCountedPtr<CTestSink> first = SinkTaking(c.firstTakes);
    CCountedPtr<CTestSink> second = SinkTaking(c.secondTakes);
    ASSERT_EQ(fork->AddOutput(CCountedPtr<CDataPushSocket>(first.get())), 0);
    ASSERT_EQ(fork->AddOutput(CCountedPtr<CDataPushSocket>(second.get())), 0);

    const WriteOutcome outcome = WriteFrames(*fork, 20);
    EXPECT_EQ(outcome.frames, c.frames);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(first->mCalls.size(), 1u);
    EXPECT_EQ(second->mCalls.size(), c.secondWrites);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ForkDistribution,
    ::testing::Values(ForkCase{"FirstShort", 10, -1, 0, 10, kSocketIOError},
                      ForkCase{"SecondShort", -1, 10, 1, 20, kSocketIOError},
                      ForkCase{"BothWhole", -1, -1, 1, 20, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDataForkSocket, WritesOnlyThePumpsTargetOutput)
{
    CCountedPtr<CDataForkSocket> fork(new CDataForkSocket(Int32Traits(), false));
    CCountedPtr<CTestSink> first = SinkTaking(-1);
    CCountedPtr<CTestSink> second = SinkTaking(7);
    fork->AddOutput(CCountedPtr<CDataPushSocket>(first.get()));
    fork->AddOutput(CCountedPtr<CDataPushSocket>(second.get()));

    // The cast to the base comes first because the fork is given its outputs as CDataPushSocket
    // pointers, and a base can have another address than the derived object.
    const auto target = reinterpret_cast<intptr_t>(static_cast<CDataPushSocket*>(second.get()));
    const WriteOutcome outcome = WriteFrames(*fork, 20, 3, target);
    EXPECT_TRUE(first->mCalls.empty());
    ASSERT_EQ(second->mCalls.size(), 1u);
    EXPECT_EQ(outcome.frames, 7);
    EXPECT_EQ(second->mValues.front(), 0);
}

TEST(CDataForkSocket, WithoutOutputsTakesNothingOrTimesOut)
{
    CCountedPtr<CDataForkSocket> idle(new CDataForkSocket(Int32Traits(), false));
    // Constructed with false, a fork without outputs fails with an I/O error; with true it reports
    // a timeout at the deadline, which has already expired below so that the test does not block.
    const WriteOutcome none = WriteFrames(*idle, 5);
    EXPECT_EQ(none.frames, 0);
    EXPECT_EQ(none.result, kSocketIOError);

    CCountedPtr<CDataForkSocket> waiting(new CDataForkSocket(Int32Traits(), true));
    const WriteOutcome late = WriteFrames(*waiting, 5, 0, 0, kLXTimeStampExpired);
    EXPECT_EQ(late.frames, 0);
    EXPECT_EQ(late.result, kSocketTimeout);
}

TEST(CDataForkSocket, OutputSlotsAndRemoval)
{
    CCountedPtr<CDataForkSocket> fork(new CDataForkSocket(Int32Traits(), false));
    CCountedPtr<CTestSink> a = SinkTaking(-1), b = SinkTaking(-1), c = SinkTaking(-1);
    fork->AddOutput(CCountedPtr<CDataPushSocket>(a.get()));
    fork->AddOutput(CCountedPtr<CDataPushSocket>(b.get()));
    // Indexes below 0 or past the last slot give a null pointer.
    EXPECT_EQ(fork->Output(-1), nullptr);
    EXPECT_EQ(fork->Output(2), nullptr);

    // Output returns a reference to the slot, so assigning to it replaces b by c in place and the
    // count stays 2.
    fork->Output(1) = CCountedPtr<CDataPushSocket>(c.get());
    WriteFrames(*fork, 3);
    EXPECT_TRUE(b->mCalls.empty());
    EXPECT_EQ(c->mCalls.size(), 1u);

    fork->RemoveOutput(CCountedPtr<CDataPushSocket>(b.get()));  // not an output: nothing happens
    EXPECT_EQ(fork->GetOutputCount(), 2);
    fork->RemoveOutput(CCountedPtr<CDataPushSocket>(a.get()));
    EXPECT_EQ(fork->GetOutputCount(), 1);
    // Removing a closes the gap: c moves from slot 1 to slot 0.
    EXPECT_EQ(fork->Output(0).get(), static_cast<CDataPushSocket*>(c.get()));
    fork->RemoveOutputAt(5);
    fork->RemoveOutputAt(0);
    EXPECT_EQ(fork->GetOutputCount(), 0);
    // The one reference left on each is the test's own pointer, so the fork has released its own.
    EXPECT_EQ(a->GetRefCount(), 1);
    EXPECT_EQ(c->GetRefCount(), 1);
}

TEST(CDataForkSocket, RefusesOutputsOfAnotherFrameSize)
{
    CCountedPtr<CDataForkSocket> fork(new CDataForkSocket(Int32Traits(), false));
    CDataTraits wide = Int32Traits();
    wide.mFrameSize = 8;
    CCountedPtr<CDataPushSocket> toss(new CDataTossSocket(wide));
    // A refusal arrives as a thrown int, not as a return value, and must leave no slot behind.
    try {
        fork->AddOutput(toss);
        FAIL() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
    EXPECT_EQ(fork->GetOutputCount(), 0);
}

TEST(CDataForkSocket, FlushReachesEveryOutput)
{
    CCountedPtr<CDataForkSocket> fork(new CDataForkSocket(Int32Traits(), false));
    CCountedPtr<CTestSink> a = SinkTaking(-1), b = SinkTaking(-1);
    fork->AddOutput(CCountedPtr<CDataPushSocket>(a.get()));
    // A null output between the two sinks must not stop the flush from reaching b.
    fork->AddOutput(nullptr);
    fork->AddOutput(CCountedPtr<CDataPushSocket>(b.get()));
    EXPECT_EQ(fork->Flush(false), 0);
    EXPECT_EQ(a->mFlushes, 1);
    EXPECT_EQ(b->mFlushes, 1);
}

TEST(CSoundForkSocket, ConvertsIntoEachOutputsFormat)
{
    using namespace sound_fixtures;
    CCountedPtr<CSoundForkSocket> fork(new CSoundForkSocket(CSoundTraits(kSampleType16, 2, 48000), false));
    // Channel count and rate must equal the fork's; the sample type may differ. Mono and 44100 Hz
    // are refused with false, and no slot is added.
    EXPECT_FALSE(fork->AddSoundOutput(CCountedPtr<CSoundPushSocket>(MakeSink(kSampleType16, 1, 48000).get())));
    EXPECT_FALSE(fork->AddSoundOutput(CCountedPtr<CSoundPushSocket>(MakeSink(kSampleType16, 2, 44100).get())));
    EXPECT_EQ(static_cast<CDataForkSocket&>(*fork).GetOutputCount(), 0);

    CCountedPtr<CRecordingSoundSink> asFloat = MakeSink(kSampleTypeFloat, 2, 48000);
    CCountedPtr<CRecordingSoundSink> as16 = MakeSink(kSampleType16, 2, 48000);
    ASSERT_TRUE(fork->AddSoundOutput(CCountedPtr<CSoundPushSocket>(asFloat.get())));
    ASSERT_TRUE(fork->AddSoundOutput(CCountedPtr<CSoundPushSocket>(as16.get())));
    EXPECT_EQ(fork->GetSoundOutput(0).get(), static_cast<CSoundPushSocket*>(asFloat.get()));
    EXPECT_EQ(fork->GetSoundOutput(1).get(), static_cast<CSoundPushSocket*>(as16.get()));
    EXPECT_EQ(fork->GetSoundOutput(2), nullptr);

    std::vector<int16_t> samples = {16384, -16384, 8192, 0};
    // Two 16-bit samples take the same 4 bytes as one int32_t, so these traits fit a stereo frame.
    CDataTraits traits = Int32Traits();
    CSocketWriteRequest request(kSequential, 2, FramesAt(samples.data(), traits));
    EXPECT_EQ(static_cast<CSoundPushSocket&>(*fork).Write(request), 2);
    // 16384 / 32768 = 0.5 and 8192 / 32768 = 0.25. The 16-bit sink's samples are compared as
    // floats too, so both lists are alike.
    EXPECT_EQ(asFloat->mSamples, (std::vector<float>{0.5f, -0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(as16->mSamples, (std::vector<float>{0.5f, -0.5f, 0.25f, 0.0f}));
}
