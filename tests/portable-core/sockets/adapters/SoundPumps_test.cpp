#include <gtest/gtest.h>

#include <vector>

#include "portable-core/sockets/adapters/CSoundForwardPumpSocket.h"
#include "portable-core/sockets/adapters/CSoundPumpSocket.h"
#include "portable-core/sockets/adapters/CSoundReplicatorSocket.h"
#include "portable-core/sockets/buffers/CPullChainedArray.h"
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"
#include "portable-core/sound/resampling/CSampleRateConverter.h"
#include "tests/portable-core/sockets/adapters/SoundAdapterFixtures.h"

using namespace adapter_fixtures;
using namespace sound_fixtures;

namespace {

CCountedPtr<CSoundPullSocket> Pull(const CCountedPtr<CGeneratedSoundSource>& source)
{
    return CCountedPtr<CSoundPullSocket>(source.get());
}

TEST(SoundPump, AdaptsTheSourceToTheSinkAndKeepsTheCallersPosition)
{
    auto source = MakeSource(2, 1, 48000, 1000, [](Int64 f, int) { return f / 32768.0; });
    source->AddTag(300, 0);
    auto sink = MakeSink(6, 2, 48000);
    CCountedPtr<CDataPumpSocket> pump =
        source->CreateSoundPump(CCountedPtr<CSoundPushSocket>(sink.get()), CResamplingQuality{}, 256, nullptr, "p");
    ASSERT_TRUE(pump);
    auto* sound = dynamic_cast<CSoundPumpSocket*>(pump.get());
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetChannelCount(), 2);
    EXPECT_EQ(sound->GetSampleType(), 6);
    Int64 position = 40;
    CSocketRequest request(false, 0, 1000, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, position), 1000);
    EXPECT_EQ(position, 40);
    EXPECT_EQ(sink->mWrites.front().first, 40);
    ASSERT_EQ(sink->mSamples.size(), 2000u);
    for (size_t i = 0; i < 2000; i += 111)
        EXPECT_FLOAT_EQ(sink->mSamples[i], static_cast<float>(i / 2) / 32768.0f) << i;
    ASSERT_EQ(sink->mEntries.size(), 1u);
    EXPECT_EQ(sink->mEntries[0].first, 340);
}

TEST(SoundPump, DataSinkCountsAsNoSink)
{
    auto source = MakeSource(6, 2, 48000, 100, Constant(0.5));
    CCountedPtr<socket_fixtures::CTestSink> data(new socket_fixtures::CTestSink());
    CCountedPtr<CDataPumpSocket> pump = source->CreatePump(CCountedPtr<CDataPushSocket>(data.get()), 32, nullptr, true, "d");
    ASSERT_TRUE(pump);
    EXPECT_FALSE(pump->GetSink());
    EXPECT_TRUE(dynamic_cast<CSoundPumpSocket*>(pump.get()));
    CSocketWriteRequest request(kSequential, 100, CFramePointer{});
    EXPECT_EQ(pump->Pump(request, 0), 100);
    EXPECT_TRUE(data->mCalls.empty());
}

TEST(SoundPump, FailuresGiveNoPump)
{
    auto source = MakeSource(6, 2, 48000, 100, Constant(0.5));
    // No funnel reaches sample format 27: the adapter cannot be built.
    auto odd = MakeSink(27, 2, 48000);
    EXPECT_FALSE(source->CreateSoundPump(CCountedPtr<CSoundPushSocket>(odd.get()), CResamplingQuality{}, 64, nullptr, "x"));
    EXPECT_TRUE(source->CreateSoundPump(nullptr, CResamplingQuality{}, 0, nullptr, "x")) << "block size 0 is taken";
    CSocketWriteRequest request(kSequential, 10, CFramePointer{});
    EXPECT_EQ(source->SoundPumpTo(CCountedPtr<CSoundPushSocket>(odd.get()), request, 0, CResamplingQuality{}, 64,
                                  nullptr, "x"),
              0);
    EXPECT_EQ(request.mResult, kSocketStateError);
    try {
        CCountedPtr<CSoundPumpSocket> none(new CSoundPumpSocket(nullptr, nullptr, CResamplingQuality{}, 64, nullptr, "n"));
        ADD_FAILURE() << "a pump without a source";
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidPointer);
    }
}

// Counts the blocks its inner pump moves through the forward hooks.
class CCountingForwardPump : public CSoundForwardPumpSocket {
public:
    using CSoundForwardPumpSocket::CSoundForwardPumpSocket;
    void ForwardBegin(const CSocketRequest&) override { ++mBegins; }
    int mBegins = 0;
};

TEST(SoundForwardPump, RunsTheInnerPumpWithItsHooks)
{
    auto source = MakeSource(6, 1, 48000, 100, Constant(0.25));
    auto sink = MakeSink(6, 1, 48000);
    CCountedPtr<CSoundPumpSocket> inner(new CSoundPumpSocket(Pull(source), CCountedPtr<CSoundPushSocket>(sink.get()),
                                                             CResamplingQuality{}, 30, nullptr, "inner"));
    CCountedPtr<CCountingForwardPump> outer(new CCountingForwardPump(inner));
    EXPECT_EQ(outer->GetBlockFrames(), 30);
    EXPECT_EQ(outer->GetChannelCount(), 1);
    CSocketWriteRequest request(kSequential, 100, CFramePointer{});
    Int64 position = 0;
    EXPECT_EQ(outer->Pump(request, position), 100);
    EXPECT_EQ(position, 0);
    EXPECT_GE(outer->mBegins, 4);
    EXPECT_EQ(sink->mSamples.size(), 100u);
    try {
        CCountedPtr<CSoundForwardPumpSocket> none(new CSoundForwardPumpSocket(nullptr));
        ADD_FAILURE() << "a forward pump without an inner pump";
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidPointer);
    }
}

// A pass-through element of a chained array.
class CElement : public CSoundForwardPullSocket {
public:
    explicit CElement(const CCountedPtr<CSoundPullSocket>& upstream) : CSoundForwardPullSocket(upstream) {}
    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream) override
    {
        ++mAttached;
        return CSoundForwardPullSocket::SetUpstream(upstream);
    }
    int mAttached = 0;
};

TEST(PullChainedArray, RebuildChainsBypassesAndAdapts)
{
    auto source = MakeSource(6, 1, 44100, 4410, [](Int64 f, int) { return f / 8192.0; });
    auto placeholder = MakeSource(6, 1, 44100, 1, Constant(0));
    CCountedPtr<CElement> first(new CElement(Pull(placeholder)));
    CCountedPtr<CElement> second(new CElement(Pull(placeholder)));
    // A plain sound socket takes no upstream and is left out of the chain.
    CCountedPtr<CSoundPullSocket> refusing(new CSoundPullSocket(CSoundTraits(6, 1, 44100)));
    CCountedPtr<CPullChainedArray> array(new CPullChainedArray(CSoundTraits(2, 2, 48000), 4));

    CSidebandList none;
    CSocketReadRequest early(0, 10, CFramePointer{});
    EXPECT_EQ(array->Read(early), 0);
    EXPECT_EQ(early.mResult, kSocketStateError) << "no source yet";

    array->SetElement(0, CCountedPtr<CSoundPullSocket>(first.get()));
    array->SetElement(1, refusing);
    array->SetElement(3, CCountedPtr<CSoundPullSocket>(second.get()));
    array->SetBypass(3, true);
    EXPECT_FALSE(array->SetUpstream(nullptr));
    ASSERT_TRUE(array->SetUpstream(Pull(source)));
    EXPECT_EQ(array->GetLast().get(), first.get());
    EXPECT_EQ(first->GetInner().get(), source.get());
    EXPECT_EQ(second->mAttached, 0);
    EXPECT_EQ(array->GetElementCount(false), 3);
    EXPECT_EQ(array->GetElementCount(true), 2);

    // The output is the last element adapted to 16-bit stereo at 48 kHz.
    auto* replicate = dynamic_cast<CSoundReplicatorSocket*>(array->GetOutput().get());
    ASSERT_TRUE(replicate);
    auto* convert = dynamic_cast<CSoundConverterInputSocket*>(replicate->GetUpstream().get());
    ASSERT_TRUE(convert);
    auto* rate = dynamic_cast<CSampleRateConverter*>(convert->GetInner().get());
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->GetSource().get(), first.get());
    EXPECT_EQ(array->GetFrameCount(), 4800);
    const Samples s = ReadSamples(*array, 2400, 10);
    ASSERT_EQ(s.frames, 10);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_NEAR(s.values[i], (2400 + static_cast<double>(i / 2)) * 44100.0 / 48000.0 / 8192.0 * 32768.0, 1.5) << i;

    // Unbypassed, the second element joins behind the first.
    array->SetBypass(3, false);
    array->Rebuild();
    EXPECT_EQ(array->GetLast().get(), second.get());
    EXPECT_EQ(second->GetInner().get(), first.get());
    // Every element bypassed: the source itself is adapted.
    for (int slot = 0; slot < 4; ++slot)
        array->SetBypass(slot, true);
    array->Rebuild();
    EXPECT_EQ(array->GetElementCount(true), 0);
    EXPECT_EQ(array->GetLast().get(), source.get());
}

TEST(PullChainedArray, SameFormatNeedsNoRateConverter)
{
    auto source = MakeSource(6, 2, 48000, 100, &adapter_fixtures::Ramp);
    CCountedPtr<CPullChainedArray> array(new CPullChainedArray(CSoundTraits(6, 2, 48000), 0));
    ASSERT_TRUE(array->SetUpstream(Pull(source)));
    auto* convert = dynamic_cast<CSoundConverterInputSocket*>(array->GetOutput().get());
    ASSERT_TRUE(convert);
    EXPECT_EQ(convert->GetInner().get(), source.get());
    const Samples s = ReadSamples(*array, 7, 2);
    EXPECT_EQ(s.values, (std::vector<double>{7.0, static_cast<float>(7.1), 8.0, static_cast<float>(8.1)}));
}

} // namespace
