/*
 * Checks how an array of element slots forms a pull chain: setting the upstream hands the source
 * to the active elements, and reads come from the end of that chain. Forwarding sockets serve as
 * elements because their inner socket shows what they were handed. One test puts a recording
 * factory in place of the installed one, which lets it see the adapter request the array makes and
 * still read converted frames through a real converter. That factory must be in place before the
 * chain is built.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CPullChainedArray.h"
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/sockets/core/CDataPumpSocket.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"
#include "portable-core/sockets/core/CSoundSocketFactory.h"
#include "portable-core/sound/CSampleFunnel.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

using namespace socket_fixtures;

namespace {

using CSource = TTestSource<CSoundPullSocket>;

// Mono 32-bit frames: frame i of the source holds i.
CCountedPtr<CSource> Source(Int64 length)
{
    return CCountedPtr<CSource>(new CSource(length, true, CSoundTraits(5, 1, 44100)));
}

// Adapts a pull source by a format converter and notes what it was asked for;
// the other chains are not needed here.
class CConvertingFactory : public CSoundSocketFactory {
public:
    // Installs itself for its lifetime and keeps the factory it replaced, so the destructor can
    // put that one back. Two of these must be destroyed in the reverse order of their creation.
    CConvertingFactory() : mPrevious(Install(this)) {}
    ~CConvertingFactory() override { Install(mPrevious); }

    CCountedPtr<CSoundPullSocket> CreateAdapter(CSoundPullSocket& source, const CSoundTraits& target,
                                                const CResamplingQuality& quality, const Int64& step) override
    {
        mSources.push_back(&source);
        mQuality = quality;
        mStep = step;
        // Only the target's sample format reaches the converter; its channel count and rate are
        // dropped, so the source must already match in both. The quality is just recorded.
        return CCountedPtr<CSoundPullSocket>(new CSoundConverterInputSocket(
            CCountedPtr<CSoundPullSocket>(&source), target.GetSampleType(), nullptr, step));
    }
    CCountedPtr<CDataPumpSocket> CreatePump(CSoundPullSocket&, const CCountedPtr<CDataPushSocket>&, const Int64&,
                                            CDataSocket::Progress*, bool, const char*) override
    {
        return nullptr;
    }
    CCountedPtr<CDataPumpSocket> CreateSoundPump(CSoundPullSocket&, const CCountedPtr<CSoundPushSocket>&,
                                                 const CResamplingQuality&, const Int64&, CDataSocket::Progress*,
                                                 const char*) override
    {
        return nullptr;
    }
    CCountedPtr<CSoundPullSocket> CreateFormatAdapter(CSoundPullSocket&, const CSoundTraits&,
                                                      const CResamplingQuality&, const Int64&) override
    {
        return nullptr;
    }
    CCountedPtr<CSoundPullSocket> CreateChannelSelector(CSoundPullSocket&, int, int, const Int64&) override
    {
        return nullptr;
    }
    CCountedPtr<CSoundPullSocket> CreateStereoSelector(CSoundPullSocket&, const Int64&) override { return nullptr; }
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

    // Plain pointers that keep nothing alive, used for comparing addresses.
    std::vector<CSoundPullSocket*> mSources;
    // Starts with values that differ from those the test expects, so a call that never came cannot
    // pass.
    CResamplingQuality mQuality{0, 0, 0, true};
    Int64 mStep = 0;

private:
    // As the last member it is initialised last, so the fields above are ready by the time Install
    // publishes this object.
    CSoundSocketFactory* mPrevious;
};

}  // namespace

TEST(CPullChainedArray, CountsSlotsAndRefusesReadsWithoutASource)
{
    CPullChainedArray array(CSoundTraits(6, 2, 48000), 3);
    std::vector<float> out(8);
    CSocketReadRequest read(0, 4, FramesAt(out.data()));
    EXPECT_EQ(array.Read(read), 0);
    EXPECT_EQ(read.mResult, kSocketStateError);
    EXPECT_FALSE(array.SetUpstream(nullptr));

    auto source = Source(40);
    CCountedPtr<CSoundPullSocket> element(new CSoundForwardPullSocket(CCountedPtr<CSoundPullSocket>(source.get())));
    array.SetElement(0, element);
    // One element fills both slots, and the count is of slots, so it is counted twice.
    array.SetElement(2, element);
    EXPECT_EQ(array.GetElementCount(false), 2);
    array.SetBypass(0, true);
    array.SetBypass(2, true);
    EXPECT_EQ(array.GetElementCount(true), 0);
    // Slot 0 stays bypassed and slot 1 is empty, which leaves slot 2 as the only active one.
    array.SetBypass(2, false);

    auto other = Source(10);
    EXPECT_TRUE(array.SetUpstream(CCountedPtr<CSoundPullSocket>(other.get())));
    // The active element took the source; the bypassed one stayed out of the chain.
    EXPECT_EQ(array.GetLast().get(), element.get());
    // The element was built over a 40-frame source; finding the 10-frame one inside it shows that
    // the upstream was replaced.
    EXPECT_EQ(static_cast<CSoundForwardPullSocket&>(*element).GetInner().get(),
              static_cast<CSoundPullSocket*>(other.get()));
    EXPECT_THROW(array.SetElement(3, element), int);
}

// An element active in two slots meets itself as the end of the chain: it is
// not handed itself as upstream, which would make its reads loop forever.
TEST(CPullChainedArray, AnElementIsNeverItsOwnUpstream)
{
    CPullChainedArray array(CSoundTraits(5, 1, 44100), 2);
    // The element starts over a different source, so the check at the end can tell a handed-on
    // upstream from one left alone.
    auto first = Source(40);
    CCountedPtr<CSoundPullSocket> element(new CSoundForwardPullSocket(CCountedPtr<CSoundPullSocket>(first.get())));
    array.SetElement(0, element);
    array.SetElement(1, element);
    auto source = Source(10);
    EXPECT_TRUE(array.SetUpstream(CCountedPtr<CSoundPullSocket>(source.get())));
    EXPECT_EQ(array.GetLast().get(), element.get());
    EXPECT_EQ(static_cast<CSoundForwardPullSocket&>(*element).GetInner().get(),
              static_cast<CSoundPullSocket*>(source.get()));
}

// The end of the chain is adapted to the array's format with the default
// quality and 4096-frame steps, and reads go through that adapter.
TEST(CPullChainedArray, RebuildAdaptsTheEndOfTheChain)
{
    // Declared before the array, so it is destroyed after it and stays installed for the array's
    // whole life.
    CConvertingFactory factory;
    CPullChainedArray array(CSoundTraits(6, 1, 44100), 2);
    auto source = Source(40);
    source->AddTag(2, 7);
    CCountedPtr<CSoundPullSocket> element(new CSoundForwardPullSocket(CCountedPtr<CSoundPullSocket>(source.get())));
    // Slot 0 stays empty, so the chain must skip it and end at slot 1.
    array.SetElement(1, element);
    ASSERT_TRUE(array.SetUpstream(CCountedPtr<CSoundPullSocket>(source.get())));

    ASSERT_EQ(factory.mSources.size(), 1u);
    EXPECT_EQ(factory.mSources[0], element.get());
    EXPECT_EQ(factory.mQuality.quality, 0.5);
    EXPECT_EQ(factory.mQuality.bufferBytes, 0x400000);
    EXPECT_EQ(factory.mQuality.mode, 1);
    EXPECT_FALSE(factory.mQuality.includeTail);
    EXPECT_EQ(factory.mStep, 4096);
    EXPECT_EQ(array.GetFrameCount(), 40);

    std::vector<int32_t> expected(8);
    for (int k = 0; k < 8; ++k)
        expected[k] = k;
    std::vector<float> want(8);
    // The same funnel conversion, from format 5 to 6, gives the reference, so the floats can be
    // compared exactly.
    CSampleFunnel::Create(5, 6, 1, nullptr)->Convert(want.data(), expected.data(), 8);
    std::vector<float> out(8, -1.0f);
    CSidebandList entries;
    CSocketReadRequest read(0, 8, FramesAt(out.data(), *array.GetOutput()), 0, kLXTimeStampUnlimited, &entries);
    EXPECT_EQ(array.Read(read), 8);
    EXPECT_EQ(out, want);
    ASSERT_EQ(entries.GetCount(), 1);
    EXPECT_EQ(entries.GetItem(0).mPosition, 2);
}
