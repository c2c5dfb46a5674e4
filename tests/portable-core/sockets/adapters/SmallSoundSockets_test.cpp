/*
 * Checks three sockets that do little or nothing to the samples: one that yields zeros, one that
 * swallows whatever is written, and one that reports another sample rate for its upstream. Reads
 * and writes go through request objects, which are checked for the returned frame count and for
 * mResult staying 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/sockets/adapters/CSampleRateChangerPullSocket.h"
#include "portable-core/sockets/adapters/CSilencePullSocket.h"
#include "portable-core/sockets/adapters/CSoundTossSocket.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "tests/portable-core/sockets/adapters/SoundAdapterFixtures.h"

using namespace adapter_fixtures;
using namespace sound_fixtures;

namespace {

TEST(SilencePullSocket, EveryReadSucceedsInFullWithZeros)
{
    CCountedPtr<CSilencePullSocket> silence(new CSilencePullSocket(CSoundTraits(2, 2, 48000), 100));
    EXPECT_EQ(silence->GetFrameCount(), 100);
    struct Case {
        Int64 at, frames;
        bool data;
    };
    // The third case starts at 95 and asks for 20 frames, past the length of 100, and still gets
    // all 20. The last has no buffer and has to report its 7 frames without writing.
    for (const Case& c : {Case{0, 0, true}, Case{0, 10, true}, Case{95, 20, true}, Case{kSequential, 7, false}}) {
        // One stereo frame more than requested, all set to 9, so that writing too far shows up.
        std::vector<int16_t> out(static_cast<size_t>(2 * c.frames + 2), 9);
        CFramePointer frames = socket_fixtures::FramesAt(c.data ? out.data() : nullptr, *silence);
        CSocketReadRequest request(c.at, c.frames, frames);
        EXPECT_EQ(silence->Read(request), c.frames);
        EXPECT_EQ(request.mResult, 0);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], c.data && i < static_cast<size_t>(2 * c.frames) ? 0 : 9) << i;
    }
    CCountedPtr<CSilencePullSocket> open(new CSilencePullSocket(CSoundTraits(6, 1, 8000), kSequential));
    EXPECT_EQ(open->GetFrameCount(), kSequential);
}

TEST(SoundTossSocket, TakesEverythingUnread)
{
    // Four channels of 4-byte floats make the frame size of 16 bytes.
    CCountedPtr<CSoundTossSocket> toss(new CSoundTossSocket(CSoundTraits(6, 4, 44100)));
    EXPECT_EQ(toss->mFrameSize, 16);
    // The buffer is null even for 100000 frames, so the socket must count them without looking at
    // the data.
    for (Int64 frames : {Int64(0), Int64(1), Int64(100000)}) {
        CSocketWriteRequest write(kSequential, frames, socket_fixtures::FramesAt(nullptr, *toss));
        EXPECT_EQ(toss->Write(write), frames);
        EXPECT_EQ(write.mResult, 0);
    }
    EXPECT_EQ(toss->Flush(true), 0);
}

TEST(SampleRateChanger, RelabelsAndKeepsTheRateOverAReplacement)
{
    auto upstream = MakeSource(6, 2, 44100, 100, &adapter_fixtures::Ramp);
    upstream->AddTag(12, 0);
    CCountedPtr<CSampleRateChangerPullSocket> changer(
        new CSampleRateChangerPullSocket(CCountedPtr<CSoundPullSocket>(upstream.get()), 44100));
    changer->ChangeSampleRate(48000);
    EXPECT_EQ(changer->GetSampleRate(), 48000);
    // Only the label changes: frame 10 is still the upstream's frame 10, so channel 1 reads 10.1
    // at first and 14.1 four frames later, and the tag stays on frame 12. Resampling would have
    // moved them.
    const Samples s = ReadSamples(*changer, 10, 5);
    ASSERT_EQ(s.frames, 5);
    EXPECT_FLOAT_EQ(s.values[1], 10.1f);
    EXPECT_FLOAT_EQ(s.values[9], 14.1f);
    ASSERT_EQ(s.entries.GetCount(), 1);
    EXPECT_EQ(s.entries.GetItem(0).mPosition, 12);

    // The new upstream differs in everything but its rate. Format, channels, frame size (one
    // 2-byte sample) and length must follow it, while the 48000 chosen before stays.
    auto other = MakeSource(2, 1, 44100, 30, &adapter_fixtures::Ramp);
    EXPECT_TRUE(changer->SetUpstream(CCountedPtr<CSoundPullSocket>(other.get())));
    EXPECT_EQ(changer->GetSampleRate(), 48000);
    EXPECT_EQ(changer->GetSampleType(), 2);
    EXPECT_EQ(changer->GetChannelCount(), 1);
    EXPECT_EQ(changer->mFrameSize, 2);
    EXPECT_EQ(changer->GetFrameCount(), 30);
}

} // namespace
