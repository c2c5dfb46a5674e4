/*
 * Checks averaging channels down to mono and copying mono out to several channels, first as plain
 * frame functions and then as pull and push sockets. The function tests fix the exact rounding,
 * the results for aligned and offset destinations, and the bounds of what is written. The socket
 * tests then cover what the sockets add: splitting work into scratch-sized blocks, carrying
 * entries to the right position, and reporting short reads or refused shapes. Inputs are chosen so
 * that the expected output is a simple function of the frame number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "portable-core/sockets/adapters/CSoundMixdownSocket.h"
#include "portable-core/sockets/adapters/CSoundPushMixdownSocket.h"
#include "portable-core/sockets/adapters/CSoundPushReplicatorSocket.h"
#include "portable-core/sockets/adapters/CSoundReplicatorSocket.h"
#include "portable-core/sockets/adapters/MixdownFrames.h"
#include "portable-core/sockets/adapters/ReplicateFrames.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/CFrameBlock.h"
#include "tests/portable-core/sockets/adapters/SoundAdapterFixtures.h"

using namespace adapter_fixtures;
using namespace sound_fixtures;

namespace {

// The value goes through uint16_t because shifting a negative int16_t right would drag in sign
// bits. The inner cast drops what the left shift pushes above bit 15: 0x1234 becomes 0x3412.
int16_t Swap16(int16_t v)
{
    const uint16_t u = static_cast<uint16_t>(v);
    return static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
}

// A 64-byte aligned scratch whose data starts `offset` bytes in.
struct Scratch {
    // Frames are one byte here, so the frame count is a byte count. The 64 spare bytes must hold
    // the largest offset used, 8, plus the 32 bytes that are checked behind the data.
    explicit Scratch(size_t bytes, size_t offset) : block(Traits(), static_cast<Int64>(bytes + 64), true), offset(offset) {}
    static CDataTraits Traits()
    {
        CDataTraits t;
        t.mFrameSize = 1;
        t.mOpsInterchangeable = 1;
        t.mOps = CFrameOps::GetDefault();
        return t;
    }
    template <class T>
    T* As()
    {
        return reinterpret_cast<T*>(static_cast<char*>(block.mData) + offset);
    }
    CFrameBlock block;
    size_t offset;
};

TEST(MixdownFrames, SixteenBitPairsRoundAsStated)
{
    struct Case {
        int16_t a, b, mixed;
    };
    // The expected value is (a + b + 1) / 2 rounded down. For -1 and -2 that is -2 / 2 = -1, and
    // for two samples of -32768 it is -32767.5, which goes down to -32768. The extreme pairs also
    // show that the sum must be formed in more than 16 bits.
    const Case cases[] = {{1, 2, 2}, {-1, -2, -1}, {32767, 32767, 32767}, {-32768, -32768, -32768}, {3, -4, 0}};
    // Offset 2 puts the destination one 16-bit sample off the alignment, and the rounding must not
    // change with it.
    for (size_t offset : {size_t(0), size_t(2)}) {
        // Enough frames that the aligned destination goes through the kernel.
        std::vector<int16_t> source;
        for (int r = 0; r < 4; ++r)
            for (const Case& c : cases)
                source.insert(source.end(), {c.a, c.b});
        const Int64 frames = static_cast<Int64>(source.size() / 2);
        Scratch out(static_cast<size_t>(frames) * 2, offset);
        ASSERT_EQ(MixdownFrames(out.As<int16_t>(), source.data(), CSampleType(2), 2, frames), frames);
        for (Int64 f = 0; f < frames; ++f)
            EXPECT_EQ(out.As<int16_t>()[f], cases[f % 5].mixed) << "frame " << f << " offset " << offset;
    }
}

TEST(MixdownFrames, MoreChannelsGiveTheMean)
{
    // Float: sum × 1/C; 16-bit: floor((sum + floor(C/2)) / C); swapped 16-bit the same on swapped data.
    for (int channels : {3, 4, 5, 6, 7, 8}) {
        // An odd count leaves a remainder after blocks of 2, 4, 8 or 16 frames, so leftover frames
        // are checked as well.
        const Int64 frames = 19;
        std::vector<float> f32(static_cast<size_t>(frames * channels));
        std::vector<int16_t> i16(f32.size()), s16(f32.size());
        for (size_t i = 0; i < f32.size(); ++i) {
            f32[i] = static_cast<float>(i % 7) * 0.125f - 0.25f;
            i16[i] = static_cast<int16_t>((static_cast<int>(i) * 7919) % 65536 - 32768);
            // Holds the same samples with their bytes exchanged, so the swapped format can be
            // compared directly with the native result.
            s16[i] = Swap16(i16[i]);
        }
        std::vector<float> outF(frames);
        std::vector<int16_t> outI(frames), outS(frames);
        EXPECT_EQ(MixdownFrames(outF.data(), f32.data(), CSampleType(6), channels, frames), frames);
        EXPECT_EQ(MixdownFrames(outI.data(), i16.data(), CSampleType(2), channels, frames), frames);
        EXPECT_EQ(MixdownFrames(outS.data(), s16.data(), CSampleType(14), channels, frames), frames);
        for (Int64 f = 0; f < frames; ++f) {
            float sum = 0.0f;
            int32_t isum = 0;
            for (int c = 0; c < channels; ++c) {
                sum += f32[static_cast<size_t>(f * channels + c)];
                isum += i16[static_cast<size_t>(f * channels + c)];
            }
            // The integer division channels / 2 gives the rounding term. With 3 channels and a sum
            // of -5 this is (-5 + 1) / 3 = -1.33, which floor takes to -2 where plain integer
            // division would give -1.
            const double exact = static_cast<double>(isum + channels / 2) / channels;
            // The comparison is exact, so the mean must be formed by multiplying with the float
            // reciprocal. Dividing by the channel count can differ in the last bit.
            EXPECT_EQ(outF[f], sum * (1.0f / channels)) << channels << " channels, frame " << f;
            EXPECT_EQ(outI[f], static_cast<int16_t>(std::floor(exact))) << channels << " channels, frame " << f;
            EXPECT_EQ(outS[f], Swap16(outI[f]));
        }
    }
}

TEST(MixdownFrames, StereoFloatAverages)
{
    const std::vector<float> source = {1.0f, 0.5f, -1.0f, -0.25f, 0.0f, 3.0f};
    std::vector<float> out(3);
    ASSERT_EQ(MixdownFrames(out.data(), source.data(), CSampleType(6), 2, 3), 3);
    EXPECT_EQ(out, (std::vector<float>{0.75f, -0.625f, 1.5f}));
    // A sample type that cannot be mixed is answered with a count of 0 frames rather than an
    // exception.
    EXPECT_EQ(MixdownFrames(out.data(), source.data(), CSampleType(5), 2, 3), 0) << "32-bit is not mixed";
}

// Forward copies land on an aligned destination and on one a sample off it
// (which the kernel refuses), in place they run backwards; all give the same
// frames and nothing is written past the last one.
TEST(ReplicateFrames, InPlaceEqualsForwardCopy)
{
    for (int bytes : {2, 4, 8})
        for (int copies : {2, 3, 6})
            for (Int64 frames : {Int64(1), Int64(8), Int64(11), Int64(64), Int64(67)})
                for (size_t offset : {size_t(0), static_cast<size_t>(bytes)}) {
                    // The factor 37 is odd, so the byte pattern repeats only after 256 bytes and
                    // neighbouring frames differ. A frame copied from the wrong place is therefore
                    // noticed.
                    std::vector<uint8_t> mono(static_cast<size_t>(frames * bytes));
                    for (size_t i = 0; i < mono.size(); ++i)
                        mono[i] = static_cast<uint8_t>(i * 37 + 11);
                    const size_t out = mono.size() * static_cast<size_t>(copies);
                    Scratch forward(out, offset);
                    // The in-place block is sized for the full output but starts with the mono
                    // frames packed at its front. Running forwards would destroy input: with 2
                    // copies, writing frame 0 already covers the slot where mono frame 1 lies.
                    Scratch inPlace(out, 0);
                    // Fills the whole block, spare bytes included, so that a write behind the
                    // output changes a known value.
                    std::memset(forward.block.mData, 0xA5, out + 64);
                    std::memcpy(inPlace.As<uint8_t>(), mono.data(), mono.size());
                    ASSERT_EQ(ReplicateFrames(forward.As<uint8_t>(), mono.data(), bytes, copies, frames, false), frames);
                    ASSERT_EQ(ReplicateFrames(inPlace.As<uint8_t>(), inPlace.As<uint8_t>(), bytes, copies, frames, true),
                              frames);
                    const std::string where = std::to_string(bytes) + " bytes, " + std::to_string(copies) +
                                              " copies, " + std::to_string(frames) + " frames, offset " +
                                              std::to_string(offset);
                    for (Int64 f = 0; f < frames; ++f)
                        for (int c = 0; c < copies; ++c)
                            ASSERT_EQ(std::memcmp(forward.As<uint8_t>() + (f * copies + c) * bytes,
                                                  mono.data() + f * bytes, static_cast<size_t>(bytes)),
                                      0)
                                << where << ", frame " << f;
                    // The forward result has just been checked against the mono data, so equality
                    // here proves the in-place result too.
                    ASSERT_EQ(std::memcmp(forward.As<uint8_t>(), inPlace.As<uint8_t>(), out), 0) << where;
                    for (size_t i = 0; i < 32; ++i)
                        ASSERT_EQ(forward.As<uint8_t>()[out + i], 0xA5) << where << ", byte " << i << " past the end";
                }
}

class MixdownSockets : public testing::Test {
protected:
    // Channel 0 holds 3f and channel 1 holds -f in 16-bit steps, so the mixed sample is the frame
    // number itself. Dividing by 32768 turns the steps into the source's normalised scale.
    static CCountedPtr<CGeneratedSoundSource> Stereo16(Int64 length)
    {
        return MakeSource(2, 2, 48000, length, [](Int64 f, int c) { return (c ? -1.0 : 3.0) * f / 32768.0; });
    }
};

// Thirteen frames are no multiple of a power-of-two block, yet the count returned must be exactly
// 13 for either destination offset.
TEST_F(MixdownSockets, ReadOfThirteenFramesReportsThirteenAlignedOrNot)
{
    auto source = Stereo16(100);
    source->AddTag(5, 0);
    CCountedPtr<CSoundMixdownSocket> mixdown(new CSoundMixdownSocket(CCountedPtr<CSoundPullSocket>(source.get()), 4096));
    EXPECT_EQ(mixdown->GetChannelCount(), 1);
    EXPECT_EQ(mixdown->GetFrameCount(), 100);
    for (size_t offset : {size_t(0), size_t(2)}) {
        Scratch out(26, offset);
        CSidebandList entries;
        CFramePointer frames = socket_fixtures::FramesAt(out.As<int16_t>(), *mixdown);
        // The position is explicit, so both passes read frames 3 to 15 again and can expect the
        // same samples and the same entry at 5.
        CSocketReadRequest request(3, 13, frames, 0, kLXTimeStampUnlimited, &entries);
        EXPECT_EQ(mixdown->Read(request), 13);
        EXPECT_EQ(request.mResult, 0);
        for (Int64 i = 0; i < 13; ++i)
            EXPECT_EQ(out.As<int16_t>()[i], (3 + i) * 1) << i;  // (3f - f + 1) / 2 rounded down = f
        ASSERT_EQ(entries.GetCount(), 1);
        EXPECT_EQ(entries.GetItem(0).mPosition, 5);
    }
}

TEST_F(MixdownSockets, ScratchSmallerThanTheReadLoopsAndStopsAtTheEnd)
{
    auto source = Stereo16(30);
    // The scratch holds 8 frames, so the 10 frames left from position 20 need more than one pass.
    // The total must add up across the passes, and the end must still be reported.
    CCountedPtr<CSoundMixdownSocket> mixdown(new CSoundMixdownSocket(CCountedPtr<CSoundPullSocket>(source.get()), 8));
    const Samples s = ReadSamples(*mixdown, 20, 20);
    EXPECT_EQ(s.frames, 10);
    EXPECT_EQ(s.result, kSocketEndOfStream);
    for (Int64 i = 0; i < 10; ++i)
        EXPECT_EQ(s.values[static_cast<size_t>(i)], 20 + i);
}

TEST_F(MixdownSockets, PushMixdownWritesInScratchBlocks)
{
    auto sink = MakeSink(6, 1, 48000);
    CCountedPtr<CSoundPushMixdownSocket> mixdown(
        new CSoundPushMixdownSocket(CCountedPtr<CSoundPushSocket>(sink.get()), 2, 4096));
    std::vector<float> data(20000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<float>(i / 2) * (i % 2 ? 0.5f : 1.5f);
    CSidebandList entries;
    // Position 5100 lies in the second block, which covers 4196 to 8291. The entry must reach the
    // sink once and keep its absolute position, although three blocks are written.
    entries.Append({CCountedPtr<CBitstreamTag>(new socket_fixtures::CTestTag()), 100 + 5000, 0});
    CSocketWriteRequest write(100, 10000, socket_fixtures::FramesAt(data.data(), *mixdown), 0, kLXTimeStampUnlimited,
                              &entries);
    EXPECT_EQ(mixdown->Write(write), 10000);
    EXPECT_EQ(write.mResult, 0);
    ASSERT_EQ(sink->mWrites.size(), 3u);
    EXPECT_EQ(sink->mWrites[0], (std::pair<Int64, Int64>{100, 4096}));
    EXPECT_EQ(sink->mWrites[1], (std::pair<Int64, Int64>{4196, 4096}));
    // The blocks add up to 4096 + 4096 + 1808 = 10000 frames, each starting where the one before
    // it ended.
    EXPECT_EQ(sink->mWrites[2], (std::pair<Int64, Int64>{8292, 1808}));
    // The sink's samples are indexed from the first one written, not from stream position 100. The
    // stride of 997 lands in all three blocks.
    for (size_t f = 0; f < 10000; f += 997)
        EXPECT_EQ(sink->mSamples[f], static_cast<float>(f)) << f;
    ASSERT_EQ(sink->mEntries.size(), 1u);
    EXPECT_EQ(sink->mEntries[0].first, 5100);
    // The next unpositioned write continues after the last block.
    CSocketWriteRequest more(kSequential, 1, socket_fixtures::FramesAt(data.data(), *mixdown));
    EXPECT_EQ(mixdown->Write(more), 1);
    EXPECT_EQ(sink->mWrites.back().first, 10100);
}

TEST(ReplicatorSockets, PullReplicatesInTheReadersBuffer)
{
    auto mono = MakeSource(6, 1, 48000, 50, [](Int64 f, int) { return f * 0.5; });
    CCountedPtr<CSoundReplicatorSocket> replicator(new CSoundReplicatorSocket(CCountedPtr<CSoundPullSocket>(mono.get()), 3));
    EXPECT_EQ(replicator->GetChannelCount(), 3);
    const Samples s = ReadSamples(*replicator, 45, 11);
    EXPECT_EQ(s.frames, 5);
    EXPECT_EQ(s.result, kSocketEndOfStream);
    // The integer division i / 3 names the mono frame behind an output sample: samples 3, 4 and 5
    // all hold 46 * 0.5 = 23.
    for (size_t i = 0; i < s.values.size(); ++i)
        EXPECT_EQ(s.values[i], (45 + static_cast<double>(i / 3)) * 0.5) << i;
}

TEST(ReplicatorSockets, EmptyReadLeavesTheBufferAndTakesTheUpstreamResult)
{
    auto mono = MakeSource(6, 1, 48000, 50, Constant(0.25));
    CCountedPtr<CSoundReplicatorSocket> replicator(new CSoundReplicatorSocket(CCountedPtr<CSoundPullSocket>(mono.get()), 2));
    std::vector<float> out(8, -3.0f);
    // Position 60 is past the 50 frames of the source, so nothing is delivered. The replicator
    // must then pass on the upstream's result and must not expand stale buffer content, which the
    // -3 filling would reveal.
    CSocketReadRequest request(60, 4, socket_fixtures::FramesAt(out.data(), *replicator));
    EXPECT_EQ(replicator->Read(request), 0);
    EXPECT_EQ(request.mResult, kSocketEndOfStream);
    EXPECT_EQ(out, std::vector<float>(8, -3.0f));
}

TEST(ReplicatorSockets, NonMonoUpstreamIsRefused)
{
    auto stereo = MakeSource(6, 2, 48000, 50, Constant(0.25));
    try {
        // The constructor throws before the counted pointer takes the socket, so the line after it
        // is reached only if the stereo source was accepted.
        CCountedPtr<CSoundReplicatorSocket> r(new CSoundReplicatorSocket(CCountedPtr<CSoundPullSocket>(stereo.get()), 4));
        ADD_FAILURE() << "a stereo upstream was taken";
    } catch (int code) {
        EXPECT_EQ(code, kSocketParameterError);
    }
}

TEST(ReplicatorSockets, PushWritesEveryChannelWithEntriesPerBlock)
{
    auto sink = MakeSink(2, 2, 44100);
    CCountedPtr<CSoundPushReplicatorSocket> replicator(
        new CSoundPushReplicatorSocket(CCountedPtr<CSoundPushSocket>(sink.get()), 7));
    EXPECT_EQ(replicator->GetChannelCount(), 1);
    std::vector<int16_t> data(20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<int16_t>(i * 100);
    CSidebandList entries;
    // Position 9 belongs to the second block, 7 to 13, so the entry has to be forwarded with that
    // block alone.
    entries.Append({CCountedPtr<CBitstreamTag>(new socket_fixtures::CTestTag()), 9, 0});
    CSocketWriteRequest write(0, 20, socket_fixtures::FramesAt(data.data(), *replicator), 0, kLXTimeStampUnlimited,
                              &entries);
    EXPECT_EQ(replicator->Write(write), 20);
    ASSERT_EQ(sink->mWrites.size(), 3u);
    EXPECT_EQ(sink->mWrites[2], (std::pair<Int64, Int64>{14, 6}));
    // Twenty mono frames become 40 samples, and i / 2 finds the source sample for both channels.
    // The sink keeps 16-bit samples as normalised floats, hence the division by 32768.
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(sink->mSamples[i], data[i / 2] / 32768.0f) << i;
    ASSERT_EQ(sink->mEntries.size(), 1u);
    EXPECT_EQ(sink->mEntries[0].first, 9);
}

} // namespace
