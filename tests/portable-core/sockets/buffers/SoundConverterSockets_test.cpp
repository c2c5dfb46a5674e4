/*
 * Checks the sockets that convert sample formats on the way through, one wrapped around a pull
 * source and one around a push sink. A transfer is cut into steps, each passed through a sample
 * funnel, and the expected bytes come from running the same funnel once over all the samples, so a
 * trace of a step edge would show. Sideband entries have to arrive at their own positions beside
 * the frames. Further tests cover the calls made per step, short transfers, equal formats, a
 * change of inner socket and refused arguments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CSoundBuffer.h"
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/sockets/buffers/CSoundConverterOutputSocket.h"
#include "portable-core/sound/CSampleFunnel.h"
#include "tests/portable-core/sockets/SocketFixtures.h"
#include "tests/portable-core/sockets/buffers/BufferModel.h"

using namespace socket_fixtures;
using namespace buffer_model;

namespace {

// Not a multiple of the 4096-frame step: a transfer takes steps of 4096, 4096 and 1808 frames, so
// a partial last step is covered.
constexpr Int64 kFrames = 10000;
constexpr int kChannels = 2;

class CHalfGain : public CSampleFunnel::Filter {
public:
    // Keeps no state between samples, so its result cannot depend on where a transfer is cut into
    // steps.
    double Process(double sample) override { return sample * 0.5; }
};

struct Pair {
    int source;
    int destination;
    bool filtered;
};

// Each row needs a funnel: the formats differ or, as in 6 to 6, the filter gives it work. A row
// with equal formats and no filter would break Funnelled, which relies on getting a funnel, and
// the HasConverter check.
const Pair kPairs[] = {{2, 6, false}, {6, 2, false}, {14, 6, false}, {6, 14, false},
                       {3, 6, false}, {5, 2, false}, {6, 6, true}};

// Random stereo samples in the format, made from floats in [-1, 1).
std::vector<unsigned char> Samples(int format, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> floats(kFrames * kChannels);
    for (float& f : floats)
        f = value(random);
    std::vector<unsigned char> out(floats.size() * CSampleType(format).GetBytesPerSample());
    // Floats are format 6, so for that format there is nothing to convert: a null funnel means the
    // bytes are copied as they stand.
    auto funnel = CSampleFunnel::Create(6, format, kChannels, nullptr);
    if (funnel)
        funnel->Convert(out.data(), floats.data(), static_cast<int>(floats.size()));
    else
        std::memcpy(out.data(), floats.data(), out.size());
    return out;
}

// What the funnel makes of the samples in one call.
std::vector<unsigned char> Funnelled(const Pair& pair, const std::vector<unsigned char>& in)
{
    CCountedPtr<CSampleFunnel::Filter> filter;
    if (pair.filtered)
        filter = new CHalfGain();
    auto funnel = CSampleFunnel::Create(pair.source, pair.destination, kChannels, filter);
    std::vector<unsigned char> out(kFrames * kChannels * CSampleType(pair.destination).GetBytesPerSample());
    // The count is in samples, not frames: 10000 frames of 2 channels make 20000.
    funnel->Convert(out.data(), in.data(), kFrames * kChannels);
    return out;
}

CFramePointer SoundFramesAt(void* data, const CDataTraits& traits)
{
    return FramesAt(data, traits);
}

// The positions sit on the edges: 4095 ends the first 4096-frame step, 4096 starts the second, and
// 0 and 9999 are the first and last frames of the transfer.
const std::multimap<Int64, int32_t> kEntries = {{0, 1}, {4095, 2}, {4096, 3}, {5000, 4}, {9999, 5}};

CCountedPtr<CSoundBuffer> BufferWith(int format, std::vector<unsigned char>& samples)
{
    CCountedPtr<CSoundBuffer> buffer(new CSoundBuffer(CSoundTraits(format, kChannels, 48000), kFrames));
    CSidebandList entries = ListOf(kEntries);
    CSocketWriteRequest write(0, kFrames, SoundFramesAt(samples.data(), static_cast<CSoundPushSocket&>(*buffer)),
                              0, kLXTimeStampUnlimited, &entries);
    static_cast<CSoundPushSocket&>(*buffer).Write(write);
    return buffer;
}

}  // namespace

TEST(SoundConverterSockets, InputSocketsDeliverTheFunnelsOutput)
{
    for (const Pair& pair : kPairs) {
        // The short step takes three passes and the long one a single pass; both must give the
        // same bytes.
        for (Int64 step : {Int64(4096), kFrames}) {
            SCOPED_TRACE(::testing::Message() << pair.source << " to " << pair.destination << " step " << step);
            auto in = Samples(pair.source, 88);
            auto source = BufferWith(pair.source, in);
            CCountedPtr<CSampleFunnel::Filter> filter;
            if (pair.filtered)
                filter = new CHalfGain();
            CCountedPtr<CSoundConverterInputSocket> socket(new CSoundConverterInputSocket(
                CCountedPtr<CSoundPullSocket>(source.get()), pair.destination, filter, step));
            EXPECT_TRUE(socket->HasConverter());
            EXPECT_EQ(socket->mFrameSize, CSampleType(pair.destination).GetBytesPerSample() * kChannels);

            // Sized by the socket's own frame size, which is that of the destination format, not
            // the source's.
            std::vector<unsigned char> out(kFrames * socket->mFrameSize);
            CSidebandList entries;
            CSocketReadRequest read(0, kFrames, SoundFramesAt(out.data(), *socket), 0, kLXTimeStampUnlimited,
                                    &entries);
            EXPECT_EQ(socket->Read(read), kFrames);
            EXPECT_EQ(read.mResult, 0);
            EXPECT_EQ(out, Funnelled(pair, in));
            EXPECT_EQ(EntriesOf(entries), EntriesIn(kEntries, 0, kFrames));
        }
    }
}

TEST(SoundConverterSockets, OutputSocketsWriteTheFunnelsOutput)
{
    for (const Pair& pair : kPairs) {
        for (Int64 step : {Int64(4096), kFrames}) {
            SCOPED_TRACE(::testing::Message() << pair.source << " to " << pair.destination << " step " << step);
            auto in = Samples(pair.source, 89);
            // The sink holds the destination format, while the socket takes frames in the source
            // format, so conversion happens before the sink is written.
            CCountedPtr<CSoundBuffer> sink(
                new CSoundBuffer(CSoundTraits(pair.destination, kChannels, 48000), kFrames));
            CCountedPtr<CSampleFunnel::Filter> filter;
            if (pair.filtered)
                filter = new CHalfGain();
            CCountedPtr<CSoundConverterOutputSocket> socket(new CSoundConverterOutputSocket(
                CCountedPtr<CSoundPushSocket>(sink.get()), pair.source, filter, step));
            CSidebandList entries = ListOf(kEntries);
            CSocketWriteRequest write(0, kFrames, SoundFramesAt(in.data(), *socket), 0, kLXTimeStampUnlimited,
                                      &entries);
            EXPECT_EQ(socket->Write(write), kFrames);
            EXPECT_EQ(write.mResult, 0);
            // Looks at the sink's memory directly, so no read path takes part in the comparison.
            const auto* stored = static_cast<const unsigned char*>(sink->GetBlock().mData);
            EXPECT_EQ(std::vector<unsigned char>(stored, stored + kFrames * static_cast<CSoundPushSocket&>(*sink).mFrameSize),
                      Funnelled(pair, in));
            EXPECT_EQ(EntriesOf(sink->GetSidebands()), EntriesIn(kEntries, 0, kFrames));
        }
    }
}

TEST(SoundConverterSockets, ReadsRunInStepsAndStopAtTheEnd)
{
    // One source length, the calls the source should log as position and count, and the outcome of
    // a 10000-frame read.
    struct Row {
        Int64 length;
        std::vector<std::pair<Int64, Int64>> calls;
        Int64 delivered;
        int32_t result;
    };
    // With 20000 frames the request ends first, and the last step is cut to 10000 - 8192 = 1808.
    // With 5000 frames the second step still asks for 4096 but gets 904, and that short step ends
    // the read at 5000 with the end-of-stream result.
    const Row rows[] = {
        {20000, {{0, 4096}, {4096, 4096}, {8192, 1808}}, 10000, 0},
        {5000, {{0, 4096}, {4096, 4096}}, 5000, kSocketEndOfStream},
    };
    for (const Row& row : rows) {
        CCountedPtr<TTestSource<CSoundPullSocket>> source(
            new TTestSource<CSoundPullSocket>(row.length, true, CSoundTraits(5, 1, 44100)));
        CSoundConverterInputSocket socket(CCountedPtr<CSoundPullSocket>(source.get()), 6, nullptr, 4096);
        std::vector<float> out(10000);
        CSocketReadRequest read(0, 10000, SoundFramesAt(out.data(), socket));
        EXPECT_EQ(socket.Read(read), row.delivered);
        EXPECT_EQ(read.mResult, row.result);
        std::vector<std::pair<Int64, Int64>> calls;
        for (const Call& call : source->mCalls)
            calls.emplace_back(call.position, call.requested);
        EXPECT_EQ(calls, row.calls);
        // The frame at 4096 (holding 4096) went through the funnel in the second step.
        const int32_t sample = 4096;
        float expected = 0;
        CSampleFunnel::Create(5, 6, 1, nullptr)->Convert(&expected, &sample, 1);
        EXPECT_EQ(out[4096], expected);
    }
}

TEST(SoundConverterSockets, EqualFormatsPassStraightThrough)
{
    CCountedPtr<TTestSource<CSoundPullSocket>> source(
        new TTestSource<CSoundPullSocket>(10000, true, CSoundTraits(5, 1, 44100)));
    CSoundConverterInputSocket socket(CCountedPtr<CSoundPullSocket>(source.get()), 5, nullptr, 4096);
    EXPECT_FALSE(socket.HasConverter());
    std::vector<int32_t> out(10000);
    CSocketReadRequest read(0, 10000, SoundFramesAt(out.data(), socket));
    EXPECT_EQ(socket.Read(read), 10000);
    // A single call shows that the 4096-frame step is not applied when nothing is converted; the
    // read goes to the source whole.
    ASSERT_EQ(source->mCalls.size(), 1u);
    EXPECT_EQ(out[9999], 9999);
}

TEST(SoundConverterSockets, ReplacingTheInnerSocketKeepsChannelsAndRate)
{
    CCountedPtr<CSoundBuffer> first(new CSoundBuffer(CSoundTraits(2, 2, 48000), 16));
    CSoundConverterInputSocket socket(CCountedPtr<CSoundPullSocket>(first.get()), 6, nullptr, 4096);
    // The first differs in channel count, the second in rate. A refusal must leave both the old
    // inner socket and the output format of 6 in place.
    for (const CSoundTraits& other : {CSoundTraits(2, 1, 48000), CSoundTraits(2, 2, 44100)}) {
        CCountedPtr<CSoundBuffer> refused(new CSoundBuffer(other, 16));
        EXPECT_FALSE(socket.SetUpstream(CCountedPtr<CSoundPullSocket>(refused.get())));
        EXPECT_EQ(socket.GetInner().get(), static_cast<CSoundPullSocket*>(first.get()));
        EXPECT_EQ(socket.GetSampleType().GetID(), 6);
    }
    EXPECT_FALSE(socket.SetUpstream(nullptr));
    // A new inner socket lends its format, so the socket becomes a pass-through.
    CCountedPtr<CSoundBuffer> second(new CSoundBuffer(CSoundTraits(14, 2, 48000), 16));
    EXPECT_TRUE(socket.SetUpstream(CCountedPtr<CSoundPullSocket>(second.get())));
    EXPECT_EQ(socket.GetSampleType().GetID(), 14);
    EXPECT_FALSE(socket.HasConverter());
}

// The input socket's constructor refuses a bad format, a step below 1 or a null source by throwing
// an int, whereas CreateConverterOutputSocket returns a result code and leaves the pointer empty.
TEST(SoundConverterSockets, BadFormatsAndStepsAreRefused)
{
    CCountedPtr<CSoundBuffer> pull(new CSoundBuffer(CSoundTraits(2, 2, 48000), 16));
    for (int format : {0, 27})
        EXPECT_THROW(CSoundConverterInputSocket(CCountedPtr<CSoundPullSocket>(pull.get()), format, nullptr, 4096),
                     int);
    for (Int64 step : {Int64(0), Int64(-1)})
        EXPECT_THROW(CSoundConverterInputSocket(CCountedPtr<CSoundPullSocket>(pull.get()), 6, nullptr, step), int);
    EXPECT_THROW(CSoundConverterInputSocket(CCountedPtr<CSoundPullSocket>(), 6, nullptr, 4096), int);

    CCountedPtr<CSoundBuffer> push(new CSoundBuffer(CSoundTraits(2, 2, 48000), 16));
    CCountedPtr<CSoundPushSocket> made;
    EXPECT_EQ(CreateConverterOutputSocket(made, CCountedPtr<CSoundPushSocket>(push.get()), 27),
              kSocketParameterError);
    EXPECT_FALSE(made);
    EXPECT_EQ(CreateConverterOutputSocket(made, CCountedPtr<CSoundPushSocket>(push.get()), 6), 0);
    ASSERT_TRUE(made);
    // The made socket shows the format its caller writes, 6, not the sink's 2.
    EXPECT_EQ(made->GetSampleType().GetID(), 6);
}

namespace {

// A sound sink of mono float frames that logs each write and its entries.
class CLoggingSoundSink : public CSoundPushSocket {
public:
    CLoggingSoundSink() : CSoundPushSocket(CSoundTraits(6, 1, 44100)) {}
    std::vector<Call> mCalls;
    // A negative limit takes each write whole; otherwise at most this many frames are taken per
    // write.
    Int64 mLimit = -1;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        Call call{request.mPosition, request.mRequested, {}};
        for (int i = 0; i < request.mSidebandList->GetCount(); ++i)
            call.sidebands.push_back(request.mSidebandList->GetItem(i).mPosition);
        mCalls.push_back(call);
        const Int64 n = mLimit >= 0 ? std::min(mLimit, request.mRequested) : request.mRequested;
        request.SetResult(0, n, false);
        return request.Finish();
    }
};

}  // namespace

TEST(SoundConverterSockets, WritesCarryEachEntryOnItsStep)
{
    CCountedPtr<CLoggingSoundSink> sink(new CLoggingSoundSink());
    CSoundConverterOutputSocket socket(CCountedPtr<CSoundPushSocket>(sink.get()), 5, nullptr, 4096);
    std::vector<int32_t> in(10000, 0);
    CSidebandList entries = ListOf({{0, 1}, {5000, 2}, {9000, 3}});
    CSocketWriteRequest write(0, 10000, SoundFramesAt(in.data(), socket), 0, kLXTimeStampUnlimited, &entries);
    EXPECT_EQ(socket.Write(write), 10000);
    ASSERT_EQ(sink->mCalls.size(), 3u);
    const Int64 positions[] = {0, 4096, 8192};
    const Int64 counts[] = {4096, 4096, 1808};
    // Entries keep stream positions rather than offsets within a step: 5000 falls in the step from
    // 4096 to 8191 and is logged there as 5000, not 904.
    const Int64 items[] = {0, 5000, 9000};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sink->mCalls[k].position, positions[k]);
        EXPECT_EQ(sink->mCalls[k].requested, counts[k]);
        EXPECT_EQ(sink->mCalls[k].sidebands, std::vector<Int64>{items[k]});
    }

    // A downstream that takes less ends the write short.
    sink->mCalls.clear();
    // The first step offers 4096 frames and 1000 are taken, so the write stops there: it returns
    // 1000 with an I/O error and the second step is not sent.
    sink->mLimit = 1000;
    CSocketWriteRequest shortWrite(0, 10000, SoundFramesAt(in.data(), socket));
    EXPECT_EQ(socket.Write(shortWrite), 1000);
    EXPECT_EQ(shortWrite.mResult, kSocketIOError);
    EXPECT_EQ(sink->mCalls.size(), 1u);
}

TEST(SoundConverterSockets, FullScale16BitReadsAsFloat)
{
    std::vector<unsigned char> in(4);
    const int16_t samples[] = {32767, -32768};
    std::memcpy(in.data(), samples, 4);
    CCountedPtr<CSoundBuffer> source(new CSoundBuffer(CSoundTraits(2, 1, 48000), 2));
    CSocketWriteRequest write(0, 2, SoundFramesAt(in.data(), static_cast<CSoundPushSocket&>(*source)));
    static_cast<CSoundPushSocket&>(*source).Write(write);
    CSoundConverterInputSocket socket(CCountedPtr<CSoundPullSocket>(source.get()), 6, nullptr, 4096);
    float out[2] = {};
    CSocketReadRequest read(0, 2, SoundFramesAt(out, socket));
    EXPECT_EQ(socket.Read(read), 2);
    // Samples are scaled by 32768: 32767 / 32768 = 0.999969482421875 and -32768 / 32768 = -1. Both
    // are exact in a float, so they can be compared for equality.
    EXPECT_EQ(out[0], 0.999969482421875f);
    EXPECT_EQ(out[1], -1.0f);
}
