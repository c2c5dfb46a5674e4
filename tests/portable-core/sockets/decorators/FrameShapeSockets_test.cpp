// Frame-size changers and endian swappers over byte-pattern streams.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "portable-core/sockets/decorators/CEndianSwapperPullSocket.h"
#include "portable-core/sockets/decorators/CEndianSwapperPushSocket.h"
#include "portable-core/sockets/decorators/CFrameSizeChangerPullSocket.h"
#include "portable-core/sockets/decorators/CFrameSizeChangerPushSocket.h"
#include "tests/portable-core/sockets/decorators/ShapeFixtures.h"

using namespace shape_fixtures;

namespace {

using Bytes = std::vector<unsigned char>;

// A pull source over bytes in frames of a given size.
class CByteSource : public CDataPullSocket {
public:
    // The base is default-constructed and its traits are overwritten in the body; the frame size
    // set here is what all the byte offsets below are computed from.
    CByteSource(Bytes bytes, int32_t frameSize) : mBytes(std::move(bytes))
    {
        static_cast<CDataTraits&>(*this) = PlainTraits(frameSize);
    }
    Bytes mBytes;
    // In frames. Explicit reads move it too, so a sequential read goes on after whichever read
    // came last.
    Int64 mCursor = 0;

protected:
    // Rounds down: a trailing partial frame is not counted and so never delivered.
    Int64 DoGetFrameCount() const override { return static_cast<Int64>(mBytes.size()) / mFrameSize; }
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 p = request.mPosition == kSequential ? mCursor : request.mPosition;
        // The clamp turns a position beyond the end into a read of 0 frames instead of a negative
        // count.
        const Int64 n = std::clamp<Int64>(DoGetFrameCount() - p, 0, request.mRequested);
        std::memcpy(request.mBuffer.mData, mBytes.data() + p * mFrameSize, n * mFrameSize);
        mCursor = p + n;
        request.SetResult(0, n, false);
        return request.Finish();
    }
};

// A push sink that appends the bytes written to it.
class CByteSink : public CDataPushSocket {
public:
    explicit CByteSink(int32_t frameSize) { static_cast<CDataTraits&>(*this) = PlainTraits(frameSize); }
    Bytes mBytes;
    int mFlushes = 0;

protected:
    // Appends in call order and ignores positions, so comparing mBytes proves the order and
    // content of the chunks but not where they were addressed.
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        const auto* in = static_cast<const unsigned char*>(request.mBuffer.mData);
        mBytes.insert(mBytes.end(), in, in + request.mRequested * mFrameSize);
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
    // The -1 is deliberate: it lets a test see that a decorator's own answer does not depend on
    // this one.
    int DoFlush(bool) override { return ++mFlushes, -1; }
};

// A fixed seed gives the same bytes on every run, so a failure can be repeated.
Bytes RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

// Each frame's bytes reversed, by index table.
Bytes Reversed(const Bytes& bytes, size_t frameSize)
{
    Bytes out(bytes.size());
    // With 3-byte frames, index 3 takes byte 3 + (2 - 0) = 5, index 4 keeps byte 4 and index 5
    // takes byte 3. The size must be a multiple of frameSize, or the last frame would index past
    // the end.
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = bytes[(i / frameSize) * frameSize + (frameSize - 1 - i % frameSize)];
    return out;
}

// Reads sequentially in pieces of at most `block` frames. A read that delivers nothing ends the
// loop and leaves the rest of the result zero, so a short stream shows up as a mismatch in the
// caller's comparison.
Bytes ReadAll(CDataPullSocket& socket, Int64 frames, Int64 block)
{
    Bytes out(frames * socket.mFrameSize);
    for (Int64 done = 0; done < frames;) {
        const Int64 n = std::min(block, frames - done);
        CSocketReadRequest request(kSequential, n, FramesAt(out.data() + done * socket.mFrameSize, socket));
        const Int64 got = socket.Read(request);
        if (got <= 0)
            break;
        done += got;
    }
    return out;
}

// Frame-size changers

TEST(CFrameSizeChangerPullSocket, ConvertsCountsPositionsAndEntries)
{
    auto source = MakeDataSource(100, 2);
    // The changer gets a counted pointer of its own, while `source` stays at hand for scripting
    // reads and inspecting calls.
    CFrameSizeChangerPullSocket changer(CCountedPtr<CDataPullSocket>(source.get()), 4);
    EXPECT_EQ(changer.mFrameSize, 4);
    EXPECT_EQ(changer.GetFrameCount(), 50);

    std::vector<int32_t> buffer(10);
    // Positions and counts scale by 4 / 2: position 3 is source frame 6, and 10 frames are 20.
    CSocketReadRequest request(3, 10, FramesAt(buffer.data(), changer));
    EXPECT_EQ(changer.Read(request), 10);
    ASSERT_EQ(source->mCalls.size(), 1u);
    EXPECT_EQ(source->mCalls[0].position, 6);
    EXPECT_EQ(source->mCalls[0].requested, 20);
    const std::vector<Int64> entries = Positions(*request.mSidebandList);
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries[2], 4) << "source position 8 is presented position 4";
    // The read began at source frame 6, whose value fills the first 16 bits; the next source frame
    // follows in the same presented frame.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(buffer.data())[1], 7) << "the bytes are the source's";

    // Makes the next source read deliver 19 frames, which is 38 bytes or 9.5 presented frames.
    source->mScript.push_back({19, 1});
    CSocketReadRequest odd(kSequential, 10, FramesAt(buffer.data(), changer));
    changer.Read(odd);
    EXPECT_EQ(odd.mResult, kSocketParameterError) << "19 source frames are no whole number";

    CSocketReadRequest half(kSequential, 3, FramesAt(buffer.data(), PlainTraits(4)));
    auto three = MakeDataSource(100, 2);
    CFrameSizeChangerPullSocket odd3(CCountedPtr<CDataPullSocket>(three.get()), 3);
    EXPECT_EQ(odd3.Read(half), 0);
    EXPECT_EQ(half.mResult, kSocketParameterError) << "3 frames of 3 bytes over 2-byte frames";
    EXPECT_TRUE(three->mCalls.empty()) << "the source is not read";
    EXPECT_EQ(odd3.GetFrameCount(), 0) << "200 bytes are no whole number of 3-byte frames";
}

TEST(CFrameSizeChangerPushSocket, ConvertsCountsAndRefusesPartialFrames)
{
    auto sink = MakeDataSink(2);
    CFrameSizeChangerPushSocket changer(CCountedPtr<CDataPushSocket>(sink.get()), 3);
    unsigned char data[12] = {};
    CSidebandList entries;
    entries.Append({CCountedPtr<CBitstreamTag>(new CBalanceTag(0, 0)), 2, 0});
    // Here the scale is 3 / 2: position 4 becomes 6, 4 frames become 6, and the entry at 2 moves
    // to 3.
    CSocketWriteRequest request(4, 4, FramesAt(data, changer), 0, kLXTimeStampUnlimited, &entries);
    EXPECT_EQ(changer.Write(request), 4);
    ASSERT_EQ(sink->mCalls.size(), 1u);
    EXPECT_EQ(sink->mCalls[0].position, 6);
    EXPECT_EQ(sink->mCalls[0].requested, 6);
    EXPECT_EQ(sink->mCalls[0].entries, (std::vector<Int64>{3}));
    EXPECT_EQ(Positions(entries), (std::vector<Int64>{2})) << "the writer's entries stay";

    // 9 bytes would be 4.5 downstream frames, so the request is refused before anything is
    // written.
    CSocketWriteRequest three(kSequential, 3, FramesAt(data, changer));
    EXPECT_EQ(changer.Write(three), 0);
    EXPECT_EQ(three.mResult, kSocketParameterError);
    EXPECT_EQ(sink->mCalls.size(), 1u) << "the downstream is not called";

    sink->mScript.push_back({5, 1});
    CSocketWriteRequest partial(kSequential, 4, FramesAt(data, changer));
    // 5 downstream frames carry 10 bytes; the tenth belongs to a fourth presented frame that is
    // incomplete, so the count rounds down.
    EXPECT_EQ(changer.Write(partial), 3) << "5 downstream frames are 3 whole presented frames";
    EXPECT_EQ(partial.mResult, kSocketIOError);
}

TEST(FrameSizeChangers, RoundTripRandomStreamsOfEveryFrameSize)
{
    // 840 is the least common multiple of 1 to 8. It also suits the block size below: 840 frames
    // of any of these sizes make a whole number of frames of any other.
    const Bytes bytes = RandomBytes(840 * 6, 11);  // a multiple of every size up to 8
    for (int32_t from = 1; from <= 8; ++from)
        for (int32_t to = 1; to <= 8; ++to) {
            CCountedPtr<CDataPullSocket> source(new CByteSource(bytes, from));
            CCountedPtr<CDataPullSocket> presented(new CFrameSizeChangerPullSocket(source, to));
            // Stacks a second changer on the first to undo it; its frame count must come back to
            // the source's.
            CCountedPtr<CDataPullSocket> back(new CFrameSizeChangerPullSocket(presented, from));
            ASSERT_EQ(back->GetFrameCount(), static_cast<Int64>(bytes.size()) / from);
            const Bytes read = ReadAll(*presented, static_cast<Int64>(bytes.size()) / to, 840);
            EXPECT_EQ(read, bytes) << from << " as " << to;

            CCountedPtr<CByteSink> sink(new CByteSink(from));
            CFrameSizeChangerPushSocket writer(CCountedPtr<CDataPushSocket>(sink.get()), to);
            // The whole stream goes out in one request. The cast is needed because a frame pointer
            // holds mutable memory even when it is used for writing.
            CSocketWriteRequest request(0, static_cast<Int64>(read.size()) / to,
                                        FramesAt(const_cast<unsigned char*>(read.data()), writer));
            EXPECT_EQ(writer.Write(request), static_cast<Int64>(read.size()) / to);
            EXPECT_EQ(sink->mBytes, bytes) << from << " as " << to << ", written back";
            EXPECT_EQ(writer.Flush(true), 0) << "whatever the downstream answers";
            EXPECT_EQ(sink->mFlushes, 1);
        }
}

TEST(FrameSizeChangers, RefuseBadConstruction)
{
    auto source = MakeDataSource(10, 2);
    auto sink = MakeDataSink(2);
    for (const int32_t size : {0, -4}) {
        EXPECT_THROW(CFrameSizeChangerPullSocket(CCountedPtr<CDataPullSocket>(source.get()), size), int);
        EXPECT_THROW(CFrameSizeChangerPushSocket(CCountedPtr<CDataPushSocket>(sink.get()), size), int);
        // The argument here is the chunk length in frames, not a frame size as in the two lines
        // above.
        EXPECT_THROW(CEndianSwapperPushSocket(CCountedPtr<CDataPushSocket>(sink.get()), size), int);
    }
    try {
        CFrameSizeChangerPullSocket none(nullptr, 4);
        ADD_FAILURE();
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidPointer);
    }
}

// Endian swappers

TEST(CEndianSwapperPullSocket, ReversesEachFrameInPlace)
{
    // Odd sizes have a middle byte that must stay in place. 1001 frames in blocks of 100 end with
    // a read of a single frame.
    for (const int32_t size : {2, 3, 4, 5, 8}) {
        const Bytes bytes = RandomBytes(size * 1001, size);
        CCountedPtr<CDataPullSocket> source(new CByteSource(bytes, size));
        CEndianSwapperPullSocket swapper(source);
        EXPECT_EQ(ReadAll(swapper, 1001, 100), Reversed(bytes, size)) << size << "-byte frames";
    }
    CCountedPtr<CDataPullSocket> source(new CByteSource({1, 2, 3, 4}, 2));
    CEndianSwapperPullSocket swapper(source);
    // Expected bytes spelled out by hand, so this check does not lean on Reversed.
    EXPECT_EQ(ReadAll(swapper, 2, 2), (Bytes{2, 1, 4, 3}));

    CCountedPtr<CDataPullSocket> bytes(new CByteSource({1, 2, 3}, 1));
    CEndianSwapperPullSocket single(bytes);
    EXPECT_EQ(ReadAll(single, 3, 3), (Bytes{1, 2, 3})) << "1-byte frames stay";
}

// Uses dd as a reference independent of Reversed; the test needs a shell with dd and a writable
// /tmp.
TEST(CEndianSwapperPullSocket, AgreesWithDdSwabOnTwoByteFrames)
{
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
    // place.
    char folder[] = "/tmp/swab-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string in = std::string(folder) + "/in";
    const std::string out = std::string(folder) + "/out";
    // An even number of bytes, so that swab has no unpaired byte at the end.
    const Bytes bytes = RandomBytes(2 * 4099, 5);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before dd opens it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string command = "dd if=" + in + " of=" + out + " conv=swab status=none";
    const int status = std::system(command.c_str());
    std::ifstream swab(out, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. The contents
    // have to be in memory before the folder is removed.
    const Bytes swabbed((std::istreambuf_iterator<char>(swab)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    // Checked after the cleanup, because a failed ASSERT returns at once and would leave the
    // folder behind.
    ASSERT_EQ(status, 0);

    CCountedPtr<CDataPullSocket> source(new CByteSource(bytes, 2));
    CEndianSwapperPullSocket pull(source);
    EXPECT_EQ(ReadAll(pull, 4099, 1000), swabbed);

    CCountedPtr<CByteSink> sink(new CByteSink(2));
    // 4099 frames do not divide evenly into chunks of 1000, so the last chunk is a partial one of
    // 99.
    CEndianSwapperPushSocket push(CCountedPtr<CDataPushSocket>(sink.get()), 1000);
    CSocketWriteRequest request(0, 4099, FramesAt(const_cast<unsigned char*>(bytes.data()), push));
    EXPECT_EQ(push.Write(request), 4099);
    EXPECT_EQ(sink->mBytes, swabbed);
}

TEST(CEndianSwapperPushSocket, WritesReversedChunksAtExplicitPositions)
{
    auto sink = MakeDataSink(4);
    CEndianSwapperPushSocket swapper(CCountedPtr<CDataPushSocket>(sink.get()), 4);
    std::vector<int32_t> data = Iota(0, 10);
    CSidebandList entries;
    // The positions sit on the chunk edges: 53 is the last frame of the chunk 50 to 53, 54 the
    // first of the next, and 59 the very last frame written.
    for (const Int64 p : {50, 53, 54, 59})
        entries.Append({CCountedPtr<CBitstreamTag>(new CBalanceTag(0, 0)), p, 0});
    CSocketWriteRequest request(50, 10, FramesAt(data.data(), swapper), 0, kLXTimeStampUnlimited, &entries);
    EXPECT_EQ(swapper.Write(request), 10);
    ASSERT_EQ(sink->mCalls.size(), 3u);
    EXPECT_EQ(std::make_pair(sink->mCalls[0].position, sink->mCalls[0].requested), std::make_pair(Int64{50}, Int64{4}));
    EXPECT_EQ(std::make_pair(sink->mCalls[1].position, sink->mCalls[1].requested), std::make_pair(Int64{54}, Int64{4}));
    EXPECT_EQ(std::make_pair(sink->mCalls[2].position, sink->mCalls[2].requested), std::make_pair(Int64{58}, Int64{2}));
    EXPECT_EQ(sink->mCalls[0].entries, (std::vector<Int64>{50, 53}));
    EXPECT_EQ(sink->mCalls[1].entries, (std::vector<Int64>{54}));
    EXPECT_EQ(sink->mCalls[2].entries, (std::vector<Int64>{59}));
    // Frame 1 holds the value 1, which arrives as 0x01000000. Frame 0 would prove nothing, as zero
    // reads the same reversed.
    EXPECT_EQ(sink->mValues[1], static_cast<int32_t>(__builtin_bswap32(1)));
    EXPECT_EQ(data, Iota(0, 10)) << "the writer's data is not touched";

    CSocketWriteRequest next(kSequential, 2, FramesAt(data.data(), swapper));
    swapper.Write(next);
    EXPECT_EQ(sink->mCalls.back().position, 60) << "sequential writes go on at the next position";

    // The first chunk of 4 is cut to 3 frames. With three calls from the first write and one from
    // the sequential write, this makes the fifth; going on would add more and leave a gap in the
    // stream.
    sink->mScript.push_back({3, 1});
    CSocketWriteRequest shortWrite(0, 10, FramesAt(data.data(), swapper));
    EXPECT_EQ(swapper.Write(shortWrite), 3);
    EXPECT_EQ(shortWrite.mResult, kSocketIOError);
    EXPECT_EQ(sink->mCalls.size(), 5u) << "the first short chunk ends the write";
}

TEST(CEndianSwapperPushSocket, OneByteFramesGoThroughUnchanged)
{
    CCountedPtr<CByteSink> sink(new CByteSink(1));
    // Chunks of 2 over 5 bytes: reversing whole chunks instead of frames would give 2, 1, 4, 3, 5
    // and fail here.
    CEndianSwapperPushSocket swapper(CCountedPtr<CDataPushSocket>(sink.get()), 2);
    Bytes data{1, 2, 3, 4, 5};
    CSocketWriteRequest request(0, 5, FramesAt(data.data(), swapper));
    EXPECT_EQ(swapper.Write(request), 5);
    EXPECT_EQ(sink->mBytes, data);
}

} // namespace
