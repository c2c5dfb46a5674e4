/*
 * Checks the adapters that change how stream positions map onto their sources: serial joins that
 * lay inputs end to end, re-randomizers that turn unpositioned requests into positioned ones, and
 * a looping socket that folds positions back into a range. Data sources hold the frame number as
 * the frame's value, so the values read back are the source positions that were used. Read packs
 * the frames, count, result and entry positions of one request into a struct for comparison.
 * Several tests depend on the order of their reads, because the sockets remember where the last
 * one ended.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "portable-core/sockets/adapters/CDataLoopingPullSocket.h"
#include "portable-core/sockets/adapters/CDataReRandomizerPullSocket.h"
#include "portable-core/sockets/adapters/CDataReRandomizerPushSocket.h"
#include "portable-core/sockets/adapters/CSerialJoinDataPullSocket.h"
#include "portable-core/sockets/adapters/CSerialJoinSoundPullSocket.h"
#include "portable-core/sockets/adapters/CSoundReRandomizerPullSocket.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "tests/portable-core/sockets/adapters/SoundAdapterFixtures.h"

using namespace adapter_fixtures;
using namespace socket_fixtures;

namespace {

// Frame i of a test source holds i as a 32-bit value.
CCountedPtr<CTestSource> Source(Int64 length, bool known = true)
{
    return CCountedPtr<CTestSource>(new CTestSource(length, known));
}

struct Read32 {
    std::vector<int32_t> values;
    Int64 frames = 0;
    int32_t result = 0;
    std::vector<Int64> entries;
};

// Runs one read of int32 frames and cuts the vector to the frames delivered, so comparing values
// checks count and content together. A negative return would leave the vector empty rather than
// give a huge size. Passing kSequential as the position makes the read unpositioned.
Read32 Read(CDataPullSocket& socket, Int64 position, Int64 frames)
{
    Read32 out;
    out.values.assign(static_cast<size_t>(frames), -1);
    CSidebandList list;
    CSocketReadRequest request(position, frames, FramesAt(out.values.data()), 0, kLXTimeStampUnlimited, &list);
    out.frames = socket.Read(request);
    out.result = request.mResult;
    out.values.resize(static_cast<size_t>(std::max<Int64>(out.frames, 0)));
    for (int i = 0; i < list.GetCount(); ++i)
        out.entries.push_back(list.GetItem(i).mPosition);
    return out;
}

std::vector<int32_t> Range(int32_t from, int32_t to)
{
    std::vector<int32_t> v;
    for (int32_t i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

std::vector<int32_t> Cat(std::vector<int32_t> a, const std::vector<int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lays out two inputs: the first covers join positions 0 to 99 and the second 100 to 149. The
// second source's tag at 5 therefore belongs at 105 in the join.
class Join : public testing::Test {
protected:
    Join() : join(new CSerialJoinDataPullSocket(Int32Traits()))
    {
        first = Source(100);
        second = Source(50);
        first->AddTag(95);
        second->AddTag(5);
        // An index of -1 appends, so the order of these two calls sets the layout.
        join->InsertInput(CCountedPtr<CDataPullSocket>(first.get()), -1);
        join->InsertInput(CCountedPtr<CDataPullSocket>(second.get()), -1);
    }
    CCountedPtr<CSerialJoinDataPullSocket> join;
    CCountedPtr<CTestSource> first, second;
};

TEST_F(Join, ReadsAcrossInputsWithEntriesInJoinPositions)
{
    EXPECT_EQ(join->GetFrameCount(), 150);
    const Read32 r = Read(*join, 90, 30);
    EXPECT_EQ(r.frames, 30);
    EXPECT_EQ(r.result, 0);
    // The read takes the last 10 frames of the first input and the first 20 of the second.
    EXPECT_EQ(r.values, Cat(Range(90, 100), Range(0, 20)));
    EXPECT_EQ(r.entries, (std::vector<Int64>{95, 105}));
    // An unpositioned read goes on where the last one ended.
    const Read32 next = Read(*join, kSequential, 5);
    EXPECT_EQ(next.values, Range(20, 25));
    // Join position 120 becomes 20 in the second input, because the start of 100 is subtracted
    // before the read is passed on.
    EXPECT_EQ(second->mCalls.back().position, 20);
}

TEST_F(Join, ReadsAtOrPastTheEndEndTheStream)
{
    // The join holds 150 frames, so 149 is the last position that can be read.
    for (Int64 at : {Int64(150), Int64(151), Int64(-1)}) {
        const Read32 r = Read(*join, at, 10);
        EXPECT_EQ(r.frames, 0) << at;
        EXPECT_EQ(r.result, kSocketEndOfStream) << at;
    }
    const Read32 tail = Read(*join, 140, 20);
    // Join positions 140 to 149 are frames 40 to 49 of the second input. The short read delivers
    // them and reports the end together.
    EXPECT_EQ(tail.values, Range(40, 50));
    EXPECT_EQ(tail.result, kSocketEndOfStream);
}

TEST_F(Join, InsertAndRemoveRelayTheInputs)
{
    auto intro = Source(10);
    // Index 0 puts the new input in front, which moves the starts to 0, 10 and 110.
    join->InsertInput(CCountedPtr<CDataPullSocket>(intro.get()), 0);
    EXPECT_EQ(join->GetInputCount(), 3);
    EXPECT_EQ(join->GetEntry(1).mStart, 10);
    EXPECT_EQ(join->GetFrameCount(), 160);
    // Position 109 is the last frame of input 1 and 110 the first of input 2, so a start belongs
    // to the input that begins there.
    EXPECT_EQ(join->FindInput(109), 1);
    EXPECT_EQ(join->FindInput(110), 2);
    EXPECT_FALSE(join->Input(3));
    EXPECT_FALSE(join->Input(-1));
    join->RemoveInputAt(1);
    EXPECT_EQ(join->GetFrameCount(), 60);
    // With the 100-frame input gone, the 50-frame one starts at 10. The read crosses from intro
    // frames 8 and 9 into its frames 0 and 1.
    EXPECT_EQ(Read(*join, 8, 4).values, (std::vector<int32_t>{8, 9, 0, 1}));
    // An index past the last input is ignored.
    join->RemoveInputAt(7);
    EXPECT_EQ(join->GetInputCount(), 2);
}

TEST_F(Join, RefusesIncompatibleOrUnboundedInputs)
{
    CCountedPtr<CTestSource> wide(new CTestSource(10, true));
    // Frames of 8 bytes cannot be joined with int32 frames, and the refused input must not stay in
    // the list.
    wide->mFrameSize = 8;
    try {
        join->InsertInput(CCountedPtr<CDataPullSocket>(wide.get()), -1);
        ADD_FAILURE() << "a wider input was taken";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
    EXPECT_EQ(join->GetInputCount(), 2);
    // An unknown length is refused even for an input appended last.
    auto open = Source(10, false);
    try {
        join->InsertInput(CCountedPtr<CDataPullSocket>(open.get()), -1);
        ADD_FAILURE() << "an input of unknown length was laid out";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
}

// The plain join refuses a different frame size, but the sound join converts its inputs to its own
// type, channel count and rate. Here both a stereo float and a 16-bit mono source end up as 32-bit
// mono.
TEST(SoundJoin, AdaptsEveryInputToTheJoinsFormat)
{
    CCountedPtr<CSerialJoinSoundPullSocket> join(new CSerialJoinSoundPullSocket(CSoundTraits(5, 1, 48000)));
    auto stereoFloat = sound_fixtures::MakeSource(6, 2, 48000, 40, [](Int64 f, int c) { return (f + c) / 1024.0; });
    auto mono16 = sound_fixtures::MakeSource(2, 1, 48000, 20, [](Int64 f, int) { return f / 32768.0; });
    mono16->AddTag(3, 0);
    join->AddInput(CCountedPtr<CSoundPullSocket>(stereoFloat.get()), -1);
    join->AddInput(CCountedPtr<CSoundPullSocket>(mono16.get()), -1);
    EXPECT_EQ(join->GetFrameCount(), 60);
    // The entry holds the adapted socket: its frame is 4 bytes, whereas a stereo float frame would
    // take 8.
    EXPECT_EQ(join->GetEntry(0).mSocket->mFrameSize, 4);
    // Join frames 38 and 39 come from the first input. Frames 40 to 42 are frames 0 to 2 of the
    // second, so values[4] is the 16-bit sample 2.
    const Samples s = ReadSamples(*join, 38, 5);
    ASSERT_EQ(s.frames, 5);
    // 32-bit full scale: the mixed float (f + 0.5) / 1024, then the 16-bit ramp.
    EXPECT_NEAR(s.values[0], (38.5 / 1024.0) * 2147483648.0, 256.0);
    // 16-bit widens to 32-bit by the sample converters' own rule (v · 65536 plus low bits).
    EXPECT_NEAR(s.values[2], 0.0, 65536.0);
    EXPECT_NEAR(s.values[4], 2.0 * 65536.0, 65536.0);
    // The tag at frame 3 of the second input sits at 40 + 3 = 43, just past the frames 38 to 42 of
    // this read.
    ASSERT_EQ(s.entries.GetCount(), 0);
    const Samples tagged = ReadSamples(*join, 40, 10);
    ASSERT_EQ(tagged.entries.GetCount(), 1);
    EXPECT_EQ(tagged.entries.GetItem(0).mPosition, 43);
}

// The inner socket must receive explicit positions even when the caller gives none. The wrapper
// keeps a running position that a positioned read resets.
TEST(ReRandomizer, GivesEveryReadAPosition)
{
    auto inner = Source(1000);
    inner->AddTag(505);
    CCountedPtr<CDataReRandomizerPullSocket> reader(
        new CDataReRandomizerPullSocket(CCountedPtr<CDataPullSocket>(inner.get())));
    EXPECT_EQ(reader->GetFrameCount(), 1000);
    EXPECT_EQ(Read(*reader, kSequential, 10).values, Range(0, 10));
    EXPECT_EQ(Read(*reader, kSequential, 10).values, Range(10, 20));
    const Read32 jump = Read(*reader, 500, 10);
    EXPECT_EQ(jump.entries, (std::vector<Int64>{505}));
    EXPECT_EQ(Read(*reader, kSequential, 10).values, Range(510, 520));
    std::vector<Int64> positions;
    for (const Call& call : inner->mCalls)
        positions.push_back(call.position);
    EXPECT_EQ(positions, (std::vector<Int64>{0, 10, 500, 510}));
    const Read32 end = Read(*reader, 995, 10);
    EXPECT_EQ(end.frames, 5);
    EXPECT_EQ(end.result, kSocketEndOfStream);
    // The position advances by the 5 frames delivered, not the 10 requested, so it stops at 1000
    // instead of 1005.
    EXPECT_EQ(reader->GetPosition(), 1000);
}

TEST(ReRandomizer, PushFormGivesEveryWriteAPosition)
{
    CCountedPtr<CTestSink> sink(new CTestSink());
    CCountedPtr<CDataReRandomizerPushSocket> writer(
        new CDataReRandomizerPushSocket(CCountedPtr<CDataPushSocket>(sink.get())));
    std::vector<int32_t> data = Range(0, 10);
    // The first unpositioned write starts at 0. The jump to 300 moves the running position, so the
    // last write must go to 310.
    for (Int64 at : {kSequential, kSequential, Int64(300), kSequential}) {
        CSocketWriteRequest write(at, 10, FramesAt(data.data()));
        EXPECT_EQ(writer->Write(write), 10);
    }
    std::vector<Int64> positions;
    for (const auto& call : sink->mCalls)
        positions.push_back(call.position);
    EXPECT_EQ(positions, (std::vector<Int64>{0, 10, 300, 310}));
}

TEST(ReRandomizer, SoundFormKeepsTheInnerFormat)
{
    auto inner = sound_fixtures::MakeSource(2, 3, 32000, 100, &adapter_fixtures::Ramp);
    CCountedPtr<CSoundReRandomizerPullSocket> reader(
        new CSoundReRandomizerPullSocket(CCountedPtr<CSoundPullSocket>(inner.get())));
    EXPECT_EQ(reader->GetSampleType(), 2);
    EXPECT_EQ(reader->GetChannelCount(), 3);
    EXPECT_EQ(reader->GetSampleRate(), 32000);
    // Three channels of 2 bytes make a 6-byte frame.
    EXPECT_EQ(static_cast<CSoundPullSocket&>(*reader).mFrameSize, 6);
    ReadSamples(*reader, kSequential, 7);
    ReadSamples(*reader, kSequential, 7);
    EXPECT_EQ(inner->mReads.back().first, 7);
}

struct LoopCase {
    const char* name;
    // Passing kSequential as loopEnd means the end of the source, and as total it means the output
    // has no end. The fields at and frames describe the read in output positions.
    Int64 loopStart, loopEnd, total, at, frames;
    std::vector<int32_t> values;
    int32_t result;
};

class Loop : public testing::TestWithParam<LoopCase> {};

// An output position before the loop end is the source position itself. Past it, the source
// position is loopStart + (position - loopStart) modulo the loop length: with a loop of 100 to
// 200, output 215 reads source 115.
TEST_P(Loop, FoldsSourcePositionsIntoTheLoop)
{
    const LoopCase& c = GetParam();
    auto source = Source(300);
    CCountedPtr<CDataLoopingPullSocket> loop(
        new CDataLoopingPullSocket(CCountedPtr<CDataPullSocket>(source.get()), c.loopStart, c.loopEnd, c.total));
    const Read32 r = Read(*loop, c.at, c.frames);
    EXPECT_EQ(r.values, c.values);
    EXPECT_EQ(r.result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Loop,
    testing::Values(LoopCase{"WrapsInsideOneRead", 100, 200, kSequential, 190, 30, Cat(Range(190, 200), Range(100, 120)), 0},
                    LoopCase{"RewindsManyTimes", 10, 13, kSequential, 10, 8, {10, 11, 12, 10, 11, 12, 10, 11}, 0},
                    LoopCase{"EndsAtTheTotal", 100, 200, 1000, 990, 30, Cat(Range(190, 200), {}), kSocketEndOfStream},
                    LoopCase{"EndOfTheSourceIsTheLoopEnd", 250, kSequential, kSequential, 295, 10,
                             Cat(Range(295, 300), Range(250, 255)), 0},
                    LoopCase{"EmptyLoopDeliversNothing", 100, 100, kSequential, 0, 5, {}, kSocketEndOfStream}),
    [](const testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

TEST(LoopState, ContinuesAndKeepsEntriesOnTheirFrames)
{
    auto source = Source(300);
    source->AddTag(105);
    source->AddTag(195);
    CCountedPtr<CDataLoopingPullSocket> loop(
        new CDataLoopingPullSocket(CCountedPtr<CDataPullSocket>(source.get()), 100, 200, kSequential));
    const Read32 first = Read(*loop, 190, 30);
    // Outputs 190 to 219 play source 190 to 199 and then 100 to 119. The tag at 105 thus falls on
    // output 205, after the one at 195.
    EXPECT_EQ(first.entries, (std::vector<Int64>{195, 205}));
    const Read32 next = Read(*loop, kSequential, 5);
    EXPECT_EQ(next.values, Range(120, 125));
    // The position counts output frames and is not folded: 190 + 30 + 5 = 225, while the source
    // stands at 125.
    EXPECT_EQ(loop->GetPosition(), 225);
    // Output 305 is source 105 again, three loops on.
    const Read32 later = Read(*loop, 300, 10);
    EXPECT_EQ(later.values, Range(100, 110));
    EXPECT_EQ(later.entries, (std::vector<Int64>{305}));
}

} // namespace
