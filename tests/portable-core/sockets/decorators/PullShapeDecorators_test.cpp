// Forced frame count, block alignment, packet adapter and input
// sequentializer, each run through its data and sound instances.

#include <gtest/gtest.h>

#include "portable-core/sockets/decorators/TBlockAlignmentSocket.h"
#include "portable-core/sockets/decorators/TForcedFrameCountSocket.h"
#include "portable-core/sockets/decorators/TInputSequentializerSocket.h"
#include "portable-core/sockets/decorators/TPacketAdapterSocket.h"
#include "tests/portable-core/sockets/decorators/ShapeFixtures.h"

using namespace shape_fixtures;

namespace {

struct Read {
    Int64 got;
    int32_t result;
    std::vector<int32_t> values;
    std::vector<Int64> entries;
};

template <class Socket>
Read ReadFrom(Socket& socket, Int64 position, Int64 count, int32_t auxType = 0, intptr_t auxPar = 0)
{
    std::vector<int32_t> buffer(std::max<Int64>(count, 1), -1);
    CSocketReadRequest request(position, count, FramesAt(buffer.data(), socket));
    request.mAuxParType = auxType;
    request.mAuxPar = auxPar;
    const Int64 got = socket.Read(request);
    buffer.resize(std::max<Int64>(count, 0));
    return {got, request.mResult, buffer, Positions(*request.mSidebandList)};
}

std::vector<std::pair<Int64, Int64>> CallsOf(const std::vector<Call>& calls)
{
    std::vector<std::pair<Int64, Int64>> out;
    for (const Call& c : calls)
        out.emplace_back(c.position, c.requested);
    return out;
}

using Calls = std::vector<std::pair<Int64, Int64>>;

template <class D>
struct PullShapeTest : testing::Test {
    using Inner = typename TForwardSocketKind<typename D::Base>::Inner;
    CCountedPtr<Inner> Source(Int64 length) { return direction.Inner(length, 4); }
    typename D::Source& source() { return *direction.source; }
    D direction;
};

TYPED_TEST_SUITE(PullShapeTest, PullDirections, DirectionNames);

// Forced frame count

TYPED_TEST(PullShapeTest, ForcedCountShiftsPositionsAndEntriesByTheOffset)
{
    using Forced = TForcedFrameCountSocket<typename TypeParam::Base>;
    CCountedPtr<Forced> forced(new Forced(this->Source(2000), 1000, 500));
    EXPECT_EQ(forced->GetFrameCount(), 1000);

    const Read at0 = ReadFrom(*forced, 0, 20);
    EXPECT_EQ(at0.got, 20);
    EXPECT_EQ(at0.values, Iota(500, 20));
    EXPECT_EQ(at0.entries, Span(0, 20)) << "the entry at 510 is reported at 10";

    const Read next = ReadFrom(*forced, kSequential, 4);
    EXPECT_EQ(next.values, Iota(520, 4));
    EXPECT_EQ(next.entries, Span(20, 4));

    const Read beyond = ReadFrom(*forced, 1200, 4);
    EXPECT_EQ(beyond.values, Iota(1700, 4)) << "reads past the length are not cut";
    EXPECT_EQ(CallsOf(this->source().mCalls), (Calls{{500, 20}, {kSequential, 4}, {1700, 4}}));
}

TYPED_TEST(PullShapeTest, ForcedCountReportsTheInnerResult)
{
    using Forced = TForcedFrameCountSocket<typename TypeParam::Base>;
    CCountedPtr<Forced> forced(new Forced(this->Source(510), 1000, 500));
    const Read read = ReadFrom(*forced, 0, 20);
    EXPECT_EQ(read.got, 10);
    EXPECT_EQ(read.result, kSocketEndOfStream);
}

// Block alignment

TYPED_TEST(PullShapeTest, BlockAlignmentReadsWholeAlignedBlocks)
{
    using Aligned = TBlockAlignmentSocket<typename TypeParam::Base>;
    CCountedPtr<Aligned> aligned(new Aligned(this->Source(100), 8));

    const Read first = ReadFrom(*aligned, 5, 10);
    EXPECT_EQ(first.got, 10);
    EXPECT_EQ(first.values, Iota(5, 10));
    EXPECT_EQ(first.entries, Span(5, 10));
    EXPECT_EQ(CallsOf(this->source().mCalls), (Calls{{0, 8}, {8, 8}}));

    const Read cached = ReadFrom(*aligned, kSequential, 1);
    EXPECT_EQ(cached.values, Iota(15, 1));
    EXPECT_EQ(cached.entries, Span(15, 1));
    EXPECT_EQ(this->source().mCalls.size(), 2u) << "served from the cached block";

    const Read whole = ReadFrom(*aligned, 24, 16);
    EXPECT_EQ(whole.values, Iota(24, 16));
    EXPECT_EQ(whole.entries, Span(24, 16));
    EXPECT_EQ(CallsOf(this->source().mCalls).back(), (std::pair<Int64, Int64>{24, 16})) << "one read, no cache";
    const Read stillCached = ReadFrom(*aligned, 9, 2);
    EXPECT_EQ(stillCached.values, Iota(9, 2));
    EXPECT_EQ(this->source().mCalls.size(), 3u) << "the whole-block read left the cache alone";
}

TYPED_TEST(PullShapeTest, BlockAlignmentStopsAtTheEndOfTheInnerStream)
{
    using Aligned = TBlockAlignmentSocket<typename TypeParam::Base>;
    CCountedPtr<Aligned> aligned(new Aligned(this->Source(12), 8));
    const Read read = ReadFrom(*aligned, 0, 20);
    EXPECT_EQ(read.got, 12);
    EXPECT_EQ(read.result, kSocketEndOfStream);
    EXPECT_EQ(CallsOf(this->source().mCalls), (Calls{{0, 16}}));

    CCountedPtr<Aligned> shortBlock(new Aligned(this->Source(13), 8));
    const Read partial = ReadFrom(*shortBlock, 2, 20);
    EXPECT_EQ(partial.got, 11) << "the part of the short block inside the request counts";
    EXPECT_EQ(std::vector<int32_t>(partial.values.begin(), partial.values.begin() + 11), Iota(2, 11));
    EXPECT_EQ(partial.result, kSocketEndOfStream);
}

TYPED_TEST(PullShapeTest, BlockAlignmentEmptyReadStillMovesThePosition)
{
    using Aligned = TBlockAlignmentSocket<typename TypeParam::Base>;
    CCountedPtr<Aligned> aligned(new Aligned(this->Source(100), 8));
    EXPECT_EQ(ReadFrom(*aligned, 42, 0).got, 0);
    EXPECT_TRUE(this->source().mCalls.empty());
    EXPECT_EQ(ReadFrom(*aligned, kSequential, 1).values, Iota(42, 1));
    EXPECT_EQ(CallsOf(this->source().mCalls), (Calls{{40, 8}}));
}

// Packet adapter

TYPED_TEST(PullShapeTest, PacketAdapterHandsOutPacketsPiecewise)
{
    using Packets = TPacketAdapterSocket<typename TypeParam::Base>;
    CCountedPtr<Packets> packets(new Packets(this->Source(100), 4, 0));
    const Read first = ReadFrom(*packets, kSequential, 3);
    const Read second = ReadFrom(*packets, kSequential, 3);
    const Read third = ReadFrom(*packets, kSequential, 3);
    EXPECT_EQ(CallsOf(this->source().mCalls), (Calls{{0, 4}, {4, 4}, {8, 4}}));
    EXPECT_EQ(first.values, Iota(0, 3));
    EXPECT_EQ(second.values, Iota(3, 3));
    EXPECT_EQ(third.values, Iota(6, 3));
    EXPECT_EQ(first.entries, Span(0, 3));
    EXPECT_EQ(second.entries, Span(3, 3)) << "packet 0's fourth frame is outer position 3";
    EXPECT_EQ(third.entries, Span(6, 3));

    const Read renamed = ReadFrom(*packets, 100, 2);
    EXPECT_EQ(renamed.values, Iota(9, 2)) << "an explicit position does not seek";
    EXPECT_EQ(renamed.entries, Span(100, 2));
}

TYPED_TEST(PullShapeTest, PacketAdapterGoesOnAfterAPartialPacket)
{
    using Packets = TPacketAdapterSocket<typename TypeParam::Base>;
    CCountedPtr<Packets> packets(new Packets(this->Source(100), 4, 0));
    this->source().mScript.push_back({2, kSocketPartial});
    const Read read = ReadFrom(*packets, kSequential, 4);
    EXPECT_EQ(read.got, 4);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.values, Iota(0, 4));
    EXPECT_EQ(CallsOf(this->source().mCalls), (Calls{{0, 4}, {2, 4}}));
}

TYPED_TEST(PullShapeTest, PacketAdapterKeepsAShortLastPacketForTheNextRead)
{
    using Packets = TPacketAdapterSocket<typename TypeParam::Base>;
    CCountedPtr<Packets> packets(new Packets(this->Source(6), 4, 0));
    const Read first = ReadFrom(*packets, kSequential, 6);
    EXPECT_EQ(first.got, 4);
    EXPECT_EQ(first.result, kSocketEndOfStream);
    const Read rest = ReadFrom(*packets, kSequential, 6);
    EXPECT_EQ(rest.got, 2);
    EXPECT_EQ(std::vector<int32_t>(rest.values.begin(), rest.values.begin() + 2), Iota(4, 2));
    EXPECT_EQ(rest.entries, Span(4, 2));
}

TYPED_TEST(PullShapeTest, PacketAdapterPassesOnlyAuxTypeFive)
{
    using Packets = TPacketAdapterSocket<typename TypeParam::Base>;
    CCountedPtr<Packets> packets(new Packets(this->Source(100), 4, kSequential));
    int marker = 0;
    const intptr_t v = reinterpret_cast<intptr_t>(&marker);
    ReadFrom(*packets, kSequential, 6, 5, v);
    ReadFrom(*packets, kSequential, 4, 3, v);
    const auto& calls = this->source().mCalls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].position, kSequential);
    EXPECT_EQ(std::make_pair(calls[0].auxType, calls[0].auxPar), std::make_pair(5, v));
    EXPECT_EQ(std::make_pair(calls[1].auxType, calls[1].auxPar), std::make_pair(5, v));
    EXPECT_EQ(std::make_pair(calls[2].auxType, calls[2].auxPar), std::make_pair(0, intptr_t{0}));
}

// Input sequentializer

TYPED_TEST(PullShapeTest, SequentializerSkipsAheadAndRefusesToGoBack)
{
    using Sequential = TInputSequentializerSocket<typename TypeParam::Base>;
    CCountedPtr<Sequential> socket(new Sequential(this->Source(100), 0, true));
    EXPECT_EQ(ReadFrom(*socket, 0, 10).values, Iota(0, 10));
    EXPECT_EQ(ReadFrom(*socket, 10, 10).values, Iota(10, 10));
    EXPECT_EQ(socket->GetPosition(), 20);

    const Read ahead = ReadFrom(*socket, 30, 5);
    EXPECT_EQ(CallsOf(this->source().mCalls), (Calls{{0, 10}, {10, 10}, {20, 5}, {25, 5}, {30, 5}}));
    EXPECT_EQ(ahead.values, Iota(30, 5));
    EXPECT_EQ(ahead.entries, Span(30, 5)) << "skipped entries are dropped";

    const Read behind = ReadFrom(*socket, 15, 5);
    EXPECT_EQ(behind.got, 0);
    EXPECT_EQ(behind.result, kSocketIOError);
    EXPECT_EQ(this->source().mCalls.size(), 5u) << "the inner socket is not touched";
}

TYPED_TEST(PullShapeTest, SequentializerZeroesWhatTheSkipLeftInTheBuffer)
{
    using Sequential = TInputSequentializerSocket<typename TypeParam::Base>;
    CCountedPtr<Sequential> socket(new Sequential(this->Source(100), 20, true));
    this->source().mScript = {{}, {}, {2, 1}};
    const Read read = ReadFrom(*socket, 30, 5);
    EXPECT_EQ(read.got, 2);
    EXPECT_EQ(read.values, (std::vector<int32_t>{30, 31, 0, 0, 0}));
}

TYPED_TEST(PullShapeTest, SequentializerWithoutPositionsNumbersTheEntries)
{
    using Sequential = TInputSequentializerSocket<typename TypeParam::Base>;
    CCountedPtr<Sequential> socket(new Sequential(this->Source(200), 0, false));
    this->source().mRelative = true;
    EXPECT_EQ(ReadFrom(*socket, kSequential, 100).got, 100);
    const Read read = ReadFrom(*socket, kSequential, 4);
    EXPECT_EQ(this->source().mCalls.back().position, kSequential);
    EXPECT_EQ(read.entries, Span(100, 4)) << "the entry at 1 of the read is 101";
}

TYPED_TEST(PullShapeTest, SequentializerSkipIntoTheEndDeliversNothing)
{
    using Sequential = TInputSequentializerSocket<typename TypeParam::Base>;
    CCountedPtr<Sequential> socket(new Sequential(this->Source(25), 20, true));
    const Read read = ReadFrom(*socket, 30, 5);
    EXPECT_EQ(read.got, 0);
    EXPECT_EQ(read.result, kSocketEndOfStream);
    EXPECT_EQ(read.values, Iota(20, 5)) << "a failed skip ends the read at once";
}

TYPED_TEST(PullShapeTest, SizesBelowOneAreRefused)
{
    using Aligned = TBlockAlignmentSocket<typename TypeParam::Base>;
    using Packets = TPacketAdapterSocket<typename TypeParam::Base>;
    for (const Int64 size : {Int64{0}, Int64{-3}}) {
        try {
            Aligned aligned(this->Source(10), size);
            ADD_FAILURE() << "block size " << size;
        } catch (int code) {
            EXPECT_EQ(code, kSocketParameterError);
        }
        try {
            Packets packets(this->Source(10), size, 0);
            ADD_FAILURE() << "packet size " << size;
        } catch (int code) {
            EXPECT_EQ(code, kSocketParameterError);
        }
    }
    try {
        Aligned aligned(nullptr, 8);
        ADD_FAILURE() << "no inner socket";
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidPointer);
    }
}

} // namespace
