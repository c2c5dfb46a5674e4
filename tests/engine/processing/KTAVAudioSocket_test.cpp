#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVAudioSocket.h"
#include "engine/units/KTAVFilter.h"
#include "portable-core/sockets/CBitstreamTagPTS.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "tests/engine/processing/KTAVAudioTestBlocks.h"
#include "tests/engine/processing/KTAVLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFloatID = 6;

// A unit whose input pin 0 is a pull ring buffer, as the converter's is.
std::shared_ptr<KTAVFilter> MakeRingOwner()
{
    auto unit = std::make_shared<KTAVFilter>("ring owner", nullptr, KTAVFilterCreationDescriptor{99, false}, 1, 1);
    EXPECT_TRUE(unit->InitFilter(KTAVPinQueueModePullRingBuffer, KTAVPinQueueModeNone).Succeeded());
    unit->StoreUnitState(KTAVUnitStatePaused);
    return unit;
}

struct Read {
    Int64 frames = 0;
    int32_t result = 0;
    std::vector<float> samples;
    CSidebandList tags;
};

class KTAVAudioSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        mLog.emplace();
    }
    void TearDown() override
    {
        mLog.reset();
        mOwner->Deinit();
    }

    CCountedPtr<KTAVAudioSocket> MakeSocket(const CSoundTraits& traits)
    {
        return CCountedPtr<KTAVAudioSocket>(new KTAVAudioSocket(traits, std::weak_ptr<KTAVUnit>(mOwner)));
    }

    // Reads frames into a destination that starts out as garbage.
    static Read ReadFrom(KTAVAudioSocket& socket, Int64 frames, Int64 position = kSequential)
    {
        Read out;
        const int channels = std::max(socket.GetChannelCount(), 1);
        std::vector<float> destination(static_cast<size_t>(std::max<Int64>(frames, 0) * channels), 123.0f);
        CFramePointer pointer;
        static_cast<CDataTraits&>(pointer) = socket;
        pointer.mData = destination.data();
        const CSocketReadRequest request(position, frames, pointer, 0, kLXTimeStampUnlimited, &out.tags);
        out.frames = socket.Read(request);
        out.result = request.mResult;
        out.samples = destination;
        return out;
    }

    static int64_t PTSOf(const CSidebandEntry& entry)
    {
        if (!IsPTSTag(entry.mTag))
            return -100;
        return static_cast<CBitstreamTagPTS*>(entry.mTag.get())->GetPTS();
    }

    bool SawMessage(const std::string& text) { return mLog->Saw(text); }

    std::shared_ptr<KTAVFilter> mOwner = MakeRingOwner();
    std::optional<KTAVLogCapture> mLog;
};

TEST_F(KTAVAudioSocketTest, AZeroFrameReadDeliversNothingAndAddsNoTag)
{
    auto socket = MakeSocket(CSoundTraits(kFloatID, 2, 48000));
    const Read r = ReadFrom(*socket, 0);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.frames, 0);
    EXPECT_TRUE(r.tags.IsEmpty());
    EXPECT_EQ(socket->GetPosition(), 0);
    EXPECT_EQ(socket->GetFrameCount(), kSequential);
}

TEST_F(KTAVAudioSocketTest, TraitsWithoutAFrameSizeFailEveryRead)
{
    for (const CSoundTraits& traits : {CSoundTraits(0, 2, 48000), CSoundTraits(27, 2, 48000),
                                       CSoundTraits(40, 2, 48000), CSoundTraits(kFloatID, 0, 48000)}) {
        SCOPED_TRACE(traits.GetSampleType().GetID());
        auto socket = MakeSocket(traits);
        ASSERT_TRUE(mOwner->WriteBufferToInputPin(0, MakeConstantBlock(0.5f, 480, 2, 1000000, 10000)).Succeeded());
        const Read r = ReadFrom(*socket, 480);
        EXPECT_EQ(r.result, kSocketStateError);
        EXPECT_EQ(r.frames, 0);
        EXPECT_TRUE(r.tags.IsEmpty());
    }
}

TEST_F(KTAVAudioSocketTest, AGoneOwnerIsAStateErrorWithoutTag)
{
    auto owner = MakeRingOwner();
    CCountedPtr<KTAVAudioSocket> socket(
        new KTAVAudioSocket(CSoundTraits(kFloatID, 2, 48000), std::weak_ptr<KTAVUnit>(owner)));
    owner->Deinit();
    owner.reset();
    const Read r = ReadFrom(*socket, 480);
    EXPECT_EQ(r.result, kSocketStateError);
    EXPECT_EQ(r.frames, 0);
    EXPECT_TRUE(r.tags.IsEmpty());
}

TEST_F(KTAVAudioSocketTest, ConsecutiveReadsCopyTheSamplesAndTagEachBufferAtItsPosition)
{
    auto socket = MakeSocket(CSoundTraits(kFloatID, 2, 48000));
    ASSERT_TRUE(mOwner->WriteBufferToInputPin(0, MakeConstantBlock(0.25f, 480, 2, 1000000, 10000)).Succeeded());
    ASSERT_TRUE(mOwner->WriteBufferToInputPin(0, MakeConstantBlock(-0.5f, 480, 2, 1010000, 10000)).Succeeded());

    const Read first = ReadFrom(*socket, 480);
    const Read second = ReadFrom(*socket, 480);

    EXPECT_EQ(first.frames, 480);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.samples, std::vector<float>(960, 0.25f));
    EXPECT_EQ(second.samples, std::vector<float>(960, -0.5f));
    ASSERT_EQ(first.tags.GetCount(), 1);
    ASSERT_EQ(second.tags.GetCount(), 1);
    EXPECT_EQ(first.tags.GetItem(0).mPosition, 0);
    EXPECT_EQ(PTSOf(first.tags.GetItem(0)), 1000000);
    EXPECT_EQ(second.tags.GetItem(0).mPosition, 480);
    EXPECT_EQ(PTSOf(second.tags.GetItem(0)), 1010000);
    EXPECT_EQ(socket->GetPosition(), 960);
}

TEST_F(KTAVAudioSocketTest, AnExplicitPositionMovesTheTagAndTheStream)
{
    auto socket = MakeSocket(CSoundTraits(kFloatID, 2, 48000));
    ASSERT_TRUE(mOwner->WriteBufferToInputPin(0, MakeConstantBlock(0.25f, 480, 2, 1000000, 10000)).Succeeded());
    const Read r = ReadFrom(*socket, 240, 1000);
    ASSERT_EQ(r.tags.GetCount(), 1);
    EXPECT_EQ(r.tags.GetItem(0).mPosition, 1000);
    EXPECT_EQ(socket->GetPosition(), 1240);
}

TEST_F(KTAVAudioSocketTest, AFailedPullReadsAsFullLengthSilenceWithAnEmptyStamp)
{
    struct Case {
        const char* name;
        int64_t heldFrames;  // 0: the ring is empty
        bool int16;          // the ring holds 16-bit samples, the socket reads float
    };
    const Case cases[] = {{"empty ring", 0, false}, {"fewer frames than asked", 100, false},
                          {"another format than the socket's", 960, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mOwner->Deinit();
        mOwner = MakeRingOwner();
        auto socket = MakeSocket(CSoundTraits(kFloatID, 2, 48000));
        if (c.heldFrames > 0) {
            auto block = c.int16 ? MakeInt16Block(std::vector<int16_t>(size_t(c.heldFrames * 2), 1000))
                                 : MakeConstantBlock(0.5f, c.heldFrames, 2, 1000000, 2000);
            block->SetTimestamp(KTAVTimestamp(1000000));
            ASSERT_TRUE(mOwner->WriteBufferToInputPin(0, block).Succeeded());
        }
        const Read r = ReadFrom(*socket, 480);
        EXPECT_EQ(r.frames, 480);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.samples, std::vector<float>(960, 0.0f));
        ASSERT_EQ(r.tags.GetCount(), 1);
        EXPECT_EQ(r.tags.GetItem(0).mPosition, 0);
        EXPECT_EQ(PTSOf(r.tags.GetItem(0)), -1);
        EXPECT_EQ(socket->GetPosition(), 480);
    }
    EXPECT_TRUE(SawMessage("PullAudioBuffer failed <(not owned)>"));
}

// A failed pull pauses before it answers, so a reader pulling in a loop does
// not spin; a busy machine can only make the pause longer.
TEST_F(KTAVAudioSocketTest, AFailedPullPausesAtLeastTenMilliseconds)
{
    auto socket = MakeSocket(CSoundTraits(kFloatID, 2, 48000));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ReadFrom(*socket, 480).frames, 480);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
}

} // namespace
