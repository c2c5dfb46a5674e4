/*
 * Drives a push converter that takes frames from a writer, holds those its filter window still
 * needs, and passes resampled frames to a recording sink. An output leaves once the last input
 * under its window has arrived; a flush can add the remaining ones. Writer turns a generated
 * source into write requests, and the tests then compare the request's result with what the sink
 * recorded. The first write fixes where the stream starts, and later ones must continue it without
 * a gap or overlap.
 */
#include <gtest/gtest.h>

#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sound/resampling/CPushSampleRateConverterExact.h"
#include "portable-core/sound/resampling/CSampleRateConverterExact.h"
#include "tests/portable-core/sockets/SoundFixtures.h"

namespace {

using namespace sound_fixtures;

using Push = CPushSampleRateConverterExact;

// L / M is the output rate over the input rate, so 160 / 147 leads from 44100 to 48000; N is the
// number of taps.
CResamplingFilterSpec Spec(int L, int M, int N) { return {&BlackmanWindow, L, M, N}; }

CCountedPtr<Push> MakePush(const CCountedPtr<CRecordingSoundSink>& sink, const CResamplingFilterSpec& spec,
                           int inputType = 6, bool useDouble = true, Int64 blockFrames = 4096, bool tail = true)
{
    // The reference count lives in the sink itself, so a second counted pointer made from
    // sink.get() shares it, and the test can go on reading the sink while the converter writes to
    // it.
    return CCountedPtr<Push>(
        new Push(CCountedPtr<CSoundPushSocket>(sink.get()), spec, inputType, useDouble, blockFrames, tail));
}

// Writes frames [from, from + count) of the generated source, float or 16-bit as the push socket takes.
struct Writer {
    CGeneratedSoundSource& source;
    Push& push;
    // position is where the frames claim to lie in the stream, while from is where they come from
    // in the source. The two are separate so that a test can send good frames to a wrong place, or
    // use kSequential to continue from the last write.
    int32_t Write(Int64 position, Int64 from, Int64 count, CSidebandList* list = nullptr)
    {
        const int channels = source.GetChannelCount();
        std::vector<float> f(static_cast<size_t>(count * channels));
        std::vector<int16_t> s(f.size());
        for (Int64 i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c) {
                const double v = source.SampleAt(from + i, c);
                f[i * channels + c] = static_cast<float>(v);
                // Sources must stay below full scale here: 0.7 gives 22938, but 1.0 would give
                // 32768, one more than int16_t holds.
                s[i * channels + c] = static_cast<int16_t>(std::lround(v * 32768.0));
            }
        CFramePointer frames;
        // Assigning through the base reference copies the converter's format alone; the data
        // pointer is set separately, to the buffer matching the input type.
        static_cast<CDataTraits&>(frames) = push;
        frames.mData = push.GetSampleType() == 2 ? static_cast<void*>(s.data()) : static_cast<void*>(f.data());
        CSocketWriteRequest request(position, count, frames, 0, kLXTimeStampUnlimited, list);
        push.Write(request);
        return request.mResult;
    }
};

TEST(PushConverter, WritesOutputsWhoseWindowIsComplete)
{
    auto sink = MakeSink(6, 1, 48000);
    auto push = MakePush(sink, Spec(160, 147, 120));
    EXPECT_EQ(push->GetSampleRate(), 44100);
    auto source = MakeSource(6, 1, 44100, 3000, Sine(1000.0, 44100, 0.5));
    Writer writer{*source, *push};
    EXPECT_EQ(writer.Write(0, 0, 1000), 0);
    // (1000 + 1 - 61) * 160 / 147 is 1023.1, so 1023 outputs have their whole window; the later
    // ones wait for more input.
    EXPECT_EQ(sink->mSamples.size(), 1023u);
    EXPECT_EQ(sink->mWrites.front().first, 0);
    // The stream has reached 1000, so a write at 999 would overlap by one frame. It is refused
    // without disturbing the state, and the sequential write below still succeeds.
    EXPECT_EQ(writer.Write(999, 1000, 10), kSocketParameterError);
    EXPECT_EQ(sink->mSamples.size(), 1023u);
    EXPECT_EQ(writer.Write(kSequential, 1000, 10), 0);
}

TEST(PushConverter, FirstWriteFixesTheOrigin)
{
    auto sink = MakeSink(6, 1, 48000);
    auto push = MakePush(sink, Spec(160, 147, 120));
    auto source = MakeSource(6, 1, 44100, 3000, Constant(0.25));
    Writer writer{*source, *push};
    EXPECT_EQ(writer.Write(147, 147, 500), 0);
    ASSERT_FALSE(sink->mWrites.empty());
    // Input 147 falls on output 147 * 160 / 147 = 160, so the output starts there and not at 0.
    EXPECT_EQ(sink->mWrites.front().first, 160);
}

// Written in odd-sized writes and flushed, the output equals the pull converter's.
TEST(PushConverter, EqualsThePullConverter)
{
    struct Case {
        int type, channels, L, M, N;
        bool useDouble;
    };
    for (const Case k : {Case{6, 2, 160, 147, 120, true}, Case{6, 1, 147, 160, 48, false},
                         Case{2, 2, 3, 2, 120, false}}) {
        const Int64 length = 5000;
        auto source = MakeSource(k.type, k.channels, 44100, length, Sine(3000.0, 44100, 0.7));
        const auto spec = Spec(k.L, k.M, k.N);
        CCountedPtr<CSampleRateConverterExact> pull(new CSampleRateConverterExact(
            CCountedPtr<CSoundPullSocket>(source.get()), spec, k.useDouble, 1 << 16, 0, kSequential));
        const Int64 total = pull->GetFrameCount();
        const ReadResult expected = ReadFloat(*pull, 0, total, k.channels);

        auto sink = MakeSink(6, k.channels, 44100 * k.L / k.M);
        // With 120 taps the block is 848 frames, less than the longest writes below, so one write
        // has to be worked off in parts.
        auto push = MakePush(sink, spec, k.type, k.useDouble, 6 * k.N + 128);
        Writer writer{*source, *push};
        // p advances by the old step before the next is computed. The writes are 1, 8, 57, 400,
        // 802, 1617 and 1325 frames, then the 790 left, so block and write boundaries fall at
        // unrelated places.
        for (Int64 p = 0, step = 1; p < length; p += step, step = step * 7 % 1999 + 1)
            ASSERT_EQ(writer.Write(kSequential, p, std::min(step, length - p)), 0);
        push->Flush(true);
        const Int64 produced = static_cast<Int64>(sink->mSamples.size()) / k.channels;
        // The flush may produce more frames than the pull converter counts, so the comparison
        // stops at total.
        EXPECT_GE(produced, total);
        for (Int64 i = 0; i < total * k.channels; ++i)
            ASSERT_NEAR(sink->mSamples[i], expected.samples[i], 1e-6) << i;
    }
}

TEST(PushConverter, FlushWritesTheTailOnlyWhenAsked)
{
    for (bool tail : {true, false}) {
        auto sink = MakeSink(6, 1, 48000);
        auto push = MakePush(sink, Spec(160, 147, 120), 6, true, 4096, tail);
        auto source = MakeSource(6, 1, 44100, 1000, Constant(0.5));
        Writer writer{*source, *push};
        writer.Write(0, 0, 1000);
        push->Flush(true);
        // With the tail the output covers all the input: 1000 * 160 / 147 = 1088.4, rounded up to
        // 1089. Without it the last 66 outputs are dropped.
        EXPECT_EQ(sink->mSamples.size(), tail ? 1089u : 1023u);
        EXPECT_EQ(sink->mFlushes, 0);
    }
}

TEST(PushConverter, MovesSidebandsAndConvertsForA16BitDownstream)
{
    auto sink = MakeSink(2, 1, 48000);
    auto push = MakePush(sink, Spec(160, 147, 120));
    auto source = MakeSource(6, 1, 44100, 2000, Constant(0.5));
    CSidebandList entries;
    entries.Append({CCountedPtr<CBitstreamTag>(new socket_fixtures::CTestTag()), 294, 7});
    Writer writer{*source, *push};
    EXPECT_EQ(writer.Write(0, 0, 2000, &entries), 0);
    // The entry moves with the sound, from input 294 to output 294 * 160 / 147 = 320, and its
    // value 7 is unchanged.
    EXPECT_EQ(sink->mEntries, (std::vector<std::pair<Int64, int32_t>>{{320, 7}}));
    // Output 1000 lies near input 919, far enough from both ends for the window to see nothing but
    // the constant. The tolerance is one 16-bit step.
    EXPECT_NEAR(sink->mSamples[1000], 0.5f, 1.0 / 32768);
}

// A downstream of no channels takes frames of no bytes: the frames written
// are taken, and every output whose window is complete is passed on.
TEST(PushConverter, NoChannelsPassEmptyFrames)
{
    auto sink = MakeSink(6, 0, 48000);
    auto push = MakePush(sink, Spec(160, 147, 120), 6, false);
    EXPECT_EQ(push->mFrameSize, 0);
    // Frames of no bytes still need an address, since a null one is refused as a parameter error.
    float guard[4] = {};
    CSocketWriteRequest request(0, 1000, socket_fixtures::FramesAt(guard, *push), 0, kLXTimeStampUnlimited);
    EXPECT_EQ(push->Write(request), 1000);
    EXPECT_EQ(request.mResult, 0);
    Int64 written = 0;
    for (const auto& write : sink->mWrites)
        written += write.second;
    EXPECT_EQ(written, 1023);
}

// Throws from its first write, as a downstream that runs out of memory does.
class CThrowingSink : public CRecordingSoundSink {
public:
    using CRecordingSoundSink::CRecordingSoundSink;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        // The count lets one write fail and the following ones through, so the same sink also
        // shows the recovery.
        if (mThrows-- > 0)
            throw static_cast<int>(0x8007000E);
        return CRecordingSoundSink::DoWrite(request);
    }

private:
    int mThrows = 1;
};

// A failure thrown downstream ends the write as its result, with the frames
// already taken counted, so the writer goes on from there and the outputs not
// taken are produced again; it is raised only when the writer's flags ask.
TEST(PushConverter, DownstreamFailuresEndTheWriteWithTheirCode)
{
    CCountedPtr<CRecordingSoundSink> sink(new CThrowingSink(CSoundTraits(6, 1, 48000)));
    auto push = MakePush(sink, Spec(160, 147, 120));
    auto source = MakeSource(6, 1, 44100, 3000, Constant(0.5));
    Writer writer{*source, *push};
    int32_t result = 0;
    ASSERT_NO_THROW(result = writer.Write(0, 0, 1000));
    EXPECT_EQ(result, static_cast<int32_t>(0x8007000E));
    EXPECT_TRUE(sink->mSamples.empty());
    EXPECT_EQ(writer.Write(1000, 1000, 1000), 0);
    ASSERT_EQ(sink->mWrites.front().first, 0);
    EXPECT_EQ(sink->mSamples.size(), 2111u);  // (2000 + 1 - 61) * 160 / 147
}

TEST(PushConverter, RefusesBadConstruction)
{
    auto sink = MakeSink(6, 1, 48000);
    EXPECT_THROW(MakePush(sink, Spec(160, 147, 120), 6, true, 100), int);
    // With 120 taps a block of 700 frames is refused, while the 720 at the end, 6 * 120, is
    // enough.
    EXPECT_THROW(MakePush(sink, Spec(160, 147, 120), 6, true, 700), int);
    EXPECT_THROW(MakePush(sink, Spec(160, 147, 120), 7, true, 4096), int);
    EXPECT_THROW(MakePush(sink, Spec(0, 147, 120), 6, true, 4096), int);
    // No taps: no window would ever start inside the held frames, so no
    // write could take a frame.
    EXPECT_THROW(MakePush(sink, Spec(160, 147, 0), 6, true, 4096), int);
    EXPECT_NO_THROW(MakePush(sink, Spec(160, 147, 120), 2, true, 720));
}

// Frames offered from nowhere, or before the stream's start, are refused
// and nothing is taken.
TEST(PushConverter, RefusesWritesItCannotPlace)
{
    auto sink = MakeSink(6, 1, 48000);
    auto push = MakePush(sink, Spec(160, 147, 120));
    CSocketWriteRequest nowhere(0, 100, socket_fixtures::FramesAt(nullptr, *push), 0, kLXTimeStampUnlimited);
    EXPECT_EQ(push->Write(nowhere), 0);
    EXPECT_EQ(nowhere.mResult, kSocketParameterError);
    auto source = MakeSource(6, 1, 44100, 3000, Constant(0.5));
    // At -200 the first output, (P L + M - 1) / M truncated to -216, has the
    // phase (-216 M) mod L = -72, a row before the table.
    Writer writer{*source, *push};
    EXPECT_EQ(writer.Write(-200, 0, 100), kSocketParameterError);
    EXPECT_TRUE(sink->mWrites.empty());
}

TEST(PushConverter, AShortDownstreamKeepsOutputsPending)
{
    auto sink = MakeSink(6, 1, 48000);
    sink->mLimit = 100;
    auto push = MakePush(sink, Spec(160, 147, 120));
    auto source = MakeSource(6, 1, 44100, 3000, Constant(0.5));
    Writer writer{*source, *push};
    // The write reports an error because the sink took 100 outputs, yet its input frames are kept,
    // which is why the next write continues at 1000.
    EXPECT_EQ(writer.Write(0, 0, 1000), kSocketIOError);
    EXPECT_EQ(push->GetNextOutputPosition(), 100);
    sink->mLimit = -1;
    EXPECT_EQ(writer.Write(kSequential, 1000, 1000), 0);
    // The second write to the sink resumes at output 100, so the pending outputs are neither lost
    // nor repeated.
    EXPECT_EQ(sink->mWrites[1].first, 100);
}

}  // namespace
