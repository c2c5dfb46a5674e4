#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CDataBuffer.h"
#include "tests/portable-core/sockets/SocketFixtures.h"
#include "tests/portable-core/sockets/buffers/BufferModel.h"

using namespace socket_fixtures;
using namespace buffer_model;

namespace {

// A buffer of `count` content frames holding 0, 1, 2, ... and the margins given.
CCountedPtr<CDataBuffer> Counting(Int64 count, Int64 head = 0, Int64 tail = 0, int flags = 0)
{
    CCountedPtr<CDataBuffer> buffer(new CDataBuffer(Int32Traits(), count, flags, CSidebandList(), head, tail));
    std::vector<int32_t> data(count);
    std::iota(data.begin(), data.end(), 0);
    CSocketWriteRequest write(0, count, FramesAt(data.data()));
    static_cast<CDataPushSocket&>(*buffer).Write(write);
    return buffer;
}

struct Transfer {
    Int64 frames;
    int32_t result;
};

Transfer ReadInto(CDataBuffer& buffer, Int64 position, std::vector<int32_t>& out, CSidebandList* list = nullptr)
{
    CSocketReadRequest read(position, static_cast<Int64>(out.size()), FramesAt(out.data()), 0,
                            kLXTimeStampUnlimited, list);
    const Int64 got = static_cast<CDataPullSocket&>(buffer).Read(read);
    return {got, read.mResult};
}

Transfer WriteFrom(CDataBuffer& buffer, Int64 position, std::vector<int32_t>& in, CSidebandList* list = nullptr)
{
    CSocketWriteRequest write(position, static_cast<Int64>(in.size()), FramesAt(in.data()), 0,
                              kLXTimeStampUnlimited, list);
    const Int64 got = static_cast<CDataPushSocket&>(buffer).Write(write);
    return {got, write.mResult};
}

}  // namespace

TEST(CDataBuffer, MarginsReadAsSilenceAndTheEndReadsShort)
{
    auto buffer = Counting(100, 10, 10);
    EXPECT_EQ(static_cast<CDataPullSocket&>(*buffer).GetFrameCount(), 100);

    std::vector<int32_t> out(20, -1);
    const Transfer before = ReadInto(*buffer, -5, out);
    EXPECT_EQ(before.frames, 20);
    EXPECT_EQ(before.result, 0);
    std::vector<int32_t> expected = {0, 0, 0, 0, 0};
    for (int i = 0; i < 15; ++i)
        expected.push_back(i);
    EXPECT_EQ(out, expected);

    std::fill(out.begin(), out.end(), -1);
    const Transfer end = ReadInto(*buffer, 95, out);
    EXPECT_EQ(end.frames, 5);
    EXPECT_EQ(end.result, kSocketEndOfStream);
    EXPECT_EQ(out[4], 99);
    EXPECT_EQ(out[5], -1);
}

TEST(CDataBuffer, WritesAreCutToAFixedBufferAndRefusedBeforeIt)
{
    auto buffer = Counting(100);
    std::vector<int32_t> in(30, 7);
    const Transfer cut = WriteFrom(*buffer, 90, in);
    EXPECT_EQ(cut.frames, 10);
    EXPECT_EQ(cut.result, kSocketIOError);
    const Transfer negative = WriteFrom(*buffer, -1, in);
    EXPECT_EQ(negative.frames, 0);
    EXPECT_EQ(static_cast<CDataPullSocket&>(*buffer).GetFrameCount(), 100);

    std::vector<int32_t> out(100);
    ReadInto(*buffer, 0, out);
    EXPECT_EQ(out[0], 0);  // the refused write left the start alone
    EXPECT_EQ(out[89], 89);
    EXPECT_EQ(out[90], 7);
}

TEST(CDataBuffer, AGrowableBufferGrowsWithAGapOfSilence)
{
    for (Int64 tail : {0, 4}) {
        CDataBuffer buffer(Int32Traits(), 0, CDataBuffer::kGrowable, CSidebandList(), 0, tail);
        std::vector<int32_t> in(10, 5);
        EXPECT_EQ(WriteFrom(buffer, 50, in).frames, 10);
        EXPECT_EQ(static_cast<CDataPullSocket&>(buffer).GetFrameCount(), 60);
        std::vector<int32_t> out(64, -1);
        const Transfer read = ReadInto(buffer, 0, out);
        EXPECT_EQ(read.frames, 60);
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(out[i], 0) << "frame " << i << " tail " << tail;
        EXPECT_EQ(out[59], 5);
        // The tail margin stays silent behind the grown content.
        for (Int64 i = 0; i < tail; ++i)
            EXPECT_EQ(static_cast<const int32_t*>(buffer.GetBlock().mData)[60 + i], 0);
    }
}

TEST(CDataBuffer, SidebandEntriesComeBackWithTheirFrames)
{
    auto buffer = Counting(100);
    std::vector<int32_t> in(10, 1);
    CSidebandList entries = ListOf({{42, 3}});
    WriteFrom(*buffer, 40, in, &entries);

    CSidebandList got;
    std::vector<int32_t> out(20);
    ReadInto(*buffer, 30, out, &got);
    EXPECT_EQ(EntriesOf(got), (std::vector<std::pair<Int64, int32_t>>{{42, 3}}));
    ReadInto(*buffer, 50, out, &got);
    EXPECT_TRUE(got.IsEmpty());
}

TEST(CDataBuffer, ReadsAWholeSourceFromAPosition)
{
    CCountedPtr<TTestSource<>> source(new TTestSource<>(1000));
    source->AddTag(250, 9);
    Int64 count = kSequential;
    CDataBuffer buffer(CCountedPtr<CDataPullSocket>(source.get()), count, 200, 0);
    EXPECT_EQ(count, 1000);
    ASSERT_EQ(source->mCalls.size(), 1u);
    EXPECT_EQ(source->mCalls[0].position, 200);
    const auto* frames = static_cast<const int32_t*>(buffer.GetBlock().mData);
    EXPECT_EQ(frames[0], 200);
    EXPECT_EQ(frames[799], 999);
    for (int i = 800; i < 1000; ++i)
        ASSERT_EQ(frames[i], 0) << "undelivered frame " << i;
    EXPECT_EQ(EntriesOf(buffer.GetSidebands()), (std::vector<std::pair<Int64, int32_t>>{{50, 9}}));

    CCountedPtr<TTestSource<>> unknown(new TTestSource<>(10, false));
    Int64 none = kSequential;
    try {
        CDataBuffer refused(CCountedPtr<CDataPullSocket>(unknown.get()), none, 0, 0);
        FAIL() << "a source of unknown length was read whole";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
}

TEST(CDataBuffer, CopiesTakeFramesButNotEntries)
{
    auto buffer = Counting(8, 2, 1);
    CSidebandList entries = ListOf({{1, 1}});
    std::vector<int32_t> in(1, 77);
    WriteFrom(*buffer, 1, in, &entries);

    CDataBuffer copy(*buffer);
    EXPECT_EQ(copy.GetHeadFrames(), 2);
    EXPECT_TRUE(copy.GetSidebands().IsEmpty());
    std::vector<int32_t> out(8);
    ReadInto(copy, 0, out);
    EXPECT_EQ(out, (std::vector<int32_t>{0, 77, 2, 3, 4, 5, 6, 7}));

    CDataBuffer assigned(Int32Traits(), 3, 0, ListOf({{0, 5}}), 0, 0);
    assigned = *buffer;
    EXPECT_EQ(static_cast<CDataPullSocket&>(assigned).GetFrameCount(), 8);
    EXPECT_EQ(EntriesOf(assigned.GetSidebands()), (std::vector<std::pair<Int64, int32_t>>{{0, 5}}));

    CDataTraits wide = Int32Traits();
    wide.mFrameSize = 8;
    CDataBuffer other(wide, 3, 0, CSidebandList(), 0, 0);
    EXPECT_THROW(other = *buffer, int);
}

TEST(CDataBuffer, ReportsItsMemoryAndResizes)
{
    auto buffer = Counting(100, 10, 6);
    EXPECT_EQ(buffer->GetResourceUsage(1), 128 + 116 * 4);
    EXPECT_EQ(buffer->GetResourceUsage(2), 116);
    EXPECT_EQ(buffer->GetResourceUsage(3), 0);

    EXPECT_EQ(buffer->SetCapacity(150), 0);
    std::vector<int32_t> out(60, -1);
    EXPECT_EQ(ReadInto(*buffer, 95, out).frames, 55);
    EXPECT_EQ(out[4], 99);
    EXPECT_EQ(out[5], 0);  // new content reads as silence
    EXPECT_EQ(buffer->SetCapacity(-1), kSocketParameterError);
}

TEST(CDataBuffer, BadSizesAndBuffersAreRefused)
{
    auto buffer = Counting(10);
    CDataTraits wide = Int32Traits();
    wide.mFrameSize = 8;
    std::vector<int64_t> frames(4);
    for (const CFramePointer& bad : {FramesAt(nullptr), FramesAt(frames.data(), wide)}) {
        CSocketReadRequest read(0, 4, bad);
        EXPECT_EQ(static_cast<CDataPullSocket&>(*buffer).Read(read), 0);
        EXPECT_EQ(read.mResult, kSocketParameterError);
        CSocketWriteRequest write(0, 4, bad);
        EXPECT_EQ(static_cast<CDataPushSocket&>(*buffer).Write(write), 0);
        EXPECT_EQ(write.mResult, kSocketParameterError);
    }
    EXPECT_THROW(CDataBuffer(Int32Traits(), -1, 0, CSidebandList(), 0, 0), int);
    EXPECT_THROW(CDataBuffer(Int32Traits(), 10, 0, CSidebandList(), -1, 0), int);
}

// 10 MiB of frames written and read at random positions and sizes, against a
// vector; reads before the start give the margin's silence.
TEST(CDataBuffer, RandomTransfersMatchAPlainModel)
{
    std::mt19937 random(88);
    CDataBuffer buffer(Int32Traits(), 0, CDataBuffer::kGrowable, CSidebandList(), 16, 16);
    FrameModel model;
    const Int64 total = 10 * 1024 * 1024 / 4;
    Int64 written = 0;
    while (written < total) {
        RandomWrite w = NextRandomWrite(random, model, 1000, 2, written);
        const Int64 size = static_cast<Int64>(w.data.size());
        CSidebandList list = ListOf(w.tags);
        ASSERT_EQ(WriteFrom(buffer, w.position, w.data, &list).frames, size);
        model.Write(w.position, w.data, w.tags);
        written += size;

        const Int64 length = static_cast<Int64>(model.frames.size());
        const Int64 at = std::uniform_int_distribution<Int64>(-100, length)(random);
        std::vector<int32_t> out(std::uniform_int_distribution<Int64>(1, 20000)(random), -1);
        CSidebandList got;
        const Transfer read = ReadInto(buffer, at, out, &got);
        const Int64 expectedCount = std::min<Int64>(out.size(), length - at);
        ASSERT_EQ(read.frames, expectedCount);
        for (Int64 i = 0; i < expectedCount; ++i)
            ASSERT_EQ(out[i], at + i < 0 ? 0 : model.frames[at + i]) << "frame " << at + i;
        ASSERT_EQ(EntriesOf(got), EntriesIn(model.entries, std::max<Int64>(at, 0), at + expectedCount));
    }
}
