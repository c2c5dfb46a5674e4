/*
 * Tests the sound variants of the pull and push sockets. The first part checks that the frame size
 * follows the format, the next that adapters, selectors and sound pumps come from one process-wide
 * factory and are null without it. The last part checks the forwarding sockets, which pass calls
 * to an inner socket and adopt its format whenever it is exchanged. A generated source and a
 * counting sink stand at the two ends.
 */
#include <gtest/gtest.h>

#include "portable-core/sockets/core/CSoundForwardPullSocket.h"
#include "portable-core/sockets/core/CSoundForwardPushSocket.h"
#include "portable-core/sockets/core/CSoundSocketFactory.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

namespace {

using namespace socket_fixtures;

// A sound source whose frames hold their index in the first four bytes.
using CTestSoundSource = TTestSource<CSoundPullSocket>;

// The source ends after the given number of frames, which the forwarding tests read back as the
// frame count.
CCountedPtr<CTestSoundSource> SoundSource(const CSoundTraits& traits, Int64 length = 100)
{
    return CCountedPtr<CTestSoundSource>(new CTestSoundSource(length, true, traits));
}

// A sink that accepts every write whole and counts the calls. Its flush answers 7 so that a
// forwarding socket returning the inner answer would be noticed.
struct CountingPush : CSoundPushSocket {
    explicit CountingPush(const CSoundTraits& traits) : CSoundPushSocket(traits) {}
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        ++writes;
        // Reporting the full requested length keeps Finish from turning the write into a
        // shortfall.
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
    int DoFlush(bool) override { return 7; }
    int writes = 0;
};

TEST(CSoundPullSocket, FrameSizeFollowsFormatAndChannels)
{
    CCountedPtr<CSoundPullSocket> socket(new CSoundPullSocket(CSoundTraits(kSampleTypeFloat, 2, 48000)));
    // Two channels of 4-byte floats make 8 bytes; below, six channels make 24, and as 8-byte
    // doubles 48.
    EXPECT_EQ(socket->mFrameSize, 8);
    socket->SetChannelCount(6);
    EXPECT_EQ(socket->mFrameSize, 24);
    socket->SetSampleType(kSampleTypeDouble);
    EXPECT_EQ(socket->mFrameSize, 48);
    // The setters are called through the base part, so they must be virtual; otherwise the format
    // would change while the frame size kept its old value.
    CSoundTraits& traits = *socket;  // through the traits part as well
    traits.SetChannelCount(1);
    EXPECT_EQ(socket->mFrameSize, 8);
    traits.SetSampleType(27);
    // A sample type without a known width gives a frame size of 0 rather than keeping the previous
    // one.
    EXPECT_EQ(socket->mFrameSize, 0);
    EXPECT_EQ(socket->mOps, CFrameOps::GetDefault());

    CCountedPtr<CSoundPushSocket> push(new CSoundPushSocket(CSoundTraits(kSampleType16, 2, 44100)));
    EXPECT_EQ(push->mFrameSize, 4);
    push->SetChannelCount(3);
    EXPECT_EQ(push->mFrameSize, 6);
}

TEST(CSoundPullSocket, FactoriesAnswerNullUntilOneIsInstalled)
{
    const CSoundTraits stereo(kSampleTypeFloat, 2, 48000);
    CCountedPtr<CTestSoundSource> source = SoundSource(stereo);
    const CResamplingQuality quality;
    // With no factory installed each creation call answers a null pointer and does not throw, so
    // callers have to test the result.
    EXPECT_FALSE(source->CreateFormatAdapter(stereo, quality, 4096));
    EXPECT_FALSE(source->CreateAdapter(stereo, quality, 4096));
    EXPECT_FALSE(source->CreateChannelSelector(0, 0, 4096));
    EXPECT_FALSE(source->CreateStereoSelector(4096));
    CCountedPtr<CSoundPushSocket> sink(new CountingPush(stereo));
    EXPECT_FALSE(source->CreateSoundPump(sink, quality, 4096, nullptr, "sound"));
    EXPECT_FALSE(sink->CreateAdapter(stereo, quality, 4096));
    EXPECT_FALSE(sink->CreateFormatAdapter(stereo, quality, 4096));
    // The plain bases have no inner socket to exchange and refuse; only the forwarding sockets
    // accept one.
    EXPECT_FALSE(source->SetUpstream(source));
    EXPECT_FALSE(sink->SetDownstream(sink));

    CSocketRequest request(false, 0, 10, CFramePointer{});
    EXPECT_EQ(source->SoundPumpTo(sink, request, 0, quality, 4096, nullptr, "sound"), 0);
    // Since no pump can be made, the failure is left in the request and 0 frames are reported. The
    // request's flags are 0, so nothing is thrown.
    EXPECT_EQ(request.mResult, kSocketStateError);

    // The data pump still works.
    CCountedPtr<CDataPumpSocket> pump = source->CreatePump(sink, 16, nullptr, false, "data");
    ASSERT_TRUE(pump);
    CSocketRequest pumped(false, 0, 40, CFramePointer{});
    EXPECT_EQ(pump->Pump(pumped, 0), 40);
}

TEST(CSoundPullSocket, InstalledFactoryServesTheBases)
{
    // A factory that counts three of its calls. Apart from the format adapter for pull sockets,
    // its methods answer null, which shows whether the bases pass the factory's answer on.
    struct Factory : CSoundSocketFactory {
        CCountedPtr<CDataPumpSocket> CreatePump(CSoundPullSocket&, const CCountedPtr<CDataPushSocket>&, const Int64&,
                                                CDataSocket::Progress*, bool, const char*) override
        {
            ++calls;
            return nullptr;
        }
        CCountedPtr<CDataPumpSocket> CreateSoundPump(CSoundPullSocket&, const CCountedPtr<CSoundPushSocket>&,
                                                     const CResamplingQuality&, const Int64&,
                                                     CDataSocket::Progress*, const char*) override
        {
            ++calls;
            return nullptr;
        }
        CCountedPtr<CSoundPullSocket> CreateFormatAdapter(CSoundPullSocket& source, const CSoundTraits&,
                                                          const CResamplingQuality&, const Int64&) override
        {
            ++calls;
            // Wrapping the raw pointer again is sound because the count lives in the object
            // itself; the new pointer just adds a reference.
            return CCountedPtr<CSoundPullSocket>(&source);
        }
        CCountedPtr<CSoundPullSocket> CreateAdapter(CSoundPullSocket&, const CSoundTraits&, const CResamplingQuality&,
                                                    const Int64&) override
        {
            return nullptr;
        }
        CCountedPtr<CSoundPullSocket> CreateChannelSelector(CSoundPullSocket&, int, int, const Int64&) override
        {
            return nullptr;
        }
        CCountedPtr<CSoundPullSocket> CreateStereoSelector(CSoundPullSocket&, const Int64&) override
        {
            return nullptr;
        }
        CCountedPtr<CSoundPushSocket> CreateFormatAdapter(CSoundPushSocket&, const CSoundTraits&,
                                                          const CResamplingQuality&, const Int64&) override
        {
            return nullptr;
        }
        CCountedPtr<CSoundPushSocket> CreateAdapter(CSoundPushSocket&, const CSoundTraits&, const CResamplingQuality&,
                                                    const Int64&) override
        {
            return nullptr;
        }
        int calls = 0;
    } factory;
    const CSoundTraits stereo(kSampleTypeFloat, 2, 48000);
    CCountedPtr<CTestSoundSource> source = SoundSource(stereo);
    // Install returns the factory it replaces, so null here also shows that no earlier test left
    // one behind.
    EXPECT_EQ(CSoundSocketFactory::Install(&factory), nullptr);
    EXPECT_EQ(source->CreateFormatAdapter(stereo, CResamplingQuality(), 4096).get(), source.get());
    // A null from the installed factory is final: the base does not fall back to the data pump it
    // makes without a factory. This is the second counted call.
    EXPECT_FALSE(source->CreatePump(nullptr, 16, nullptr, false, "p"));
    EXPECT_EQ(factory.calls, 2);
    // The factory is a local object and must be uninstalled before it goes out of scope, or later
    // tests would call into a dead one.
    EXPECT_EQ(CSoundSocketFactory::Install(nullptr), &factory);
}

TEST(CSoundForwardPullSocket, PassesReadsAndTakesTheNewUpstreamsFormat)
{
    const CSoundTraits stereo(kSampleTypeFloat, 2, 48000);
    CCountedPtr<CTestSoundSource> source = SoundSource(stereo);
    CCountedPtr<CSoundForwardPullSocket> forward(new CSoundForwardPullSocket(source));
    EXPECT_EQ(forward->mFrameSize, 8);
    EXPECT_EQ(forward->GetSampleRate(), 48000);
    EXPECT_EQ(forward->GetFrameCount(), 100);
    float data[8] = {};
    // Four stereo float frames of 8 bytes fill the eight floats exactly.
    CSocketReadRequest request(0, 4, FramesAt(data, *forward));
    EXPECT_EQ(forward->Read(request), 4);

    // The override reveals whether exchanging the upstream goes through the virtual setter. A rate
    // set while the base is being constructed is not counted, because the override is not yet in
    // effect then.
    struct RateCounter : CSoundForwardPullSocket {
        using CSoundForwardPullSocket::CSoundForwardPullSocket;
        void SetSampleRate(int rate) override
        {
            ++rateCalls;
            CSoundForwardPullSocket::SetSampleRate(rate);
        }
        int rateCalls = 0;
    };
    CCountedPtr<RateCounter> counter(new RateCounter(source));
    // A null upstream is refused and the current one stays in use.
    EXPECT_FALSE(counter->SetUpstream(nullptr));
    // The new source has the same rate, so the setter must not be called; only the change to 44100
    // below counts.
    EXPECT_TRUE(counter->SetUpstream(SoundSource(stereo)));
    EXPECT_EQ(counter->GetSampleRate(), 48000);
    EXPECT_TRUE(counter->SetUpstream(SoundSource(CSoundTraits(kSampleType16, 6, 44100))));
    EXPECT_EQ(counter->GetSampleRate(), 44100);
    // Six channels of 2 bytes.
    EXPECT_EQ(counter->mFrameSize, 12);
    EXPECT_EQ(counter->GetFrameCount(), 100);
    // The rate goes through the socket's own setter, once for the one change.
    EXPECT_EQ(counter->rateCalls, 1);

    // Unlike SetUpstream, the constructor cannot answer false, so a missing upstream is thrown as
    // an int.
    EXPECT_THROW(CSoundForwardPullSocket{CCountedPtr<CSoundPullSocket>()}, int);
}

TEST(CSoundForwardPushSocket, PassesWritesAndFlushes)
{
    const CSoundTraits mono(kSampleType16, 1, 8000);
    CCountedPtr<CountingPush> sink(new CountingPush(mono));
    CCountedPtr<CSoundForwardPushSocket> forward(new CSoundForwardPushSocket(sink));
    int16_t data[4] = {};
    CSocketWriteRequest request(0, 4, FramesAt(data, *forward));
    EXPECT_EQ(forward->Write(request), 4);
    EXPECT_EQ(sink->writes, 1);
    EXPECT_EQ(forward->Flush(false), 0);  // whatever the inner socket answers
    CCountedPtr<CountingPush> stereo(new CountingPush(CSoundTraits(kSampleType16, 2, 8000)));
    EXPECT_TRUE(forward->SetDownstream(stereo));
    // The frame size goes from 2 to 4 bytes with the stereo sink, so buffers described for the old
    // format no longer fit.
    EXPECT_EQ(forward->mFrameSize, 4);
}

} // namespace
