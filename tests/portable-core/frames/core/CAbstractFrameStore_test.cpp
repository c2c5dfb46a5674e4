/*
 * Tests the frame store as a pool: frames are made through the device on demand, return to a
 * last-in, first-out free list when released, and are reused from there. Frames the device reports
 * as pending are passed over up to a limit, after which one is handed out anyway. Other tests
 * cover the store acting as a device for its own spec, and its lifetime, which frames in use
 * extend. The fixture shares one device, spec and store per test.
 */
#include "portable-core/frames/core/CAbstractFrameStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"
#include "tests/support/frames/CTestAdapterID.h"
#include "tests/support/frames/CTestFrame.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/frames/FrameTestSpecs.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

class FrameStoreTest : public testing::Test {
protected:
    // Members are initialised in declaration order, and each later one uses those above it: the
    // device needs the capture, and the store needs the device and the spec.
    CCountedPtr<CCapturingRelayLogger> mCapture{new CCapturingRelayLogger};
    CCountedPtr<CTestFrameDevice> mDevice{
        new CTestFrameDevice(kFrameTypeMemoryBuffer, CRelayLoggerPtr(mCapture.get()))};
    CAbstractFrameSpec mSpec{MakeTestSpec(kFrameTypeMemoryBuffer)};
    CCountedPtr<CAbstractFrameStore> mStore{
        new CAbstractFrameStore(CAbstractFrameDevicePtr(mDevice.get()), mSpec, "Test pool")};

    // Takes frames without checking them, so an entry may be null if the store has nothing to
    // give. The frames stay in use for as long as the returned vector holds them.
    std::vector<CAbstractFramePtr> Take(int n)
    {
        std::vector<CAbstractFramePtr> frames;
        for (int i = 0; i < n; ++i)
            frames.push_back(mStore->AcquireFrame(true));
        return frames;
    }
};

TEST_F(FrameStoreTest, DefaultStoreMakesFramesOnDemandAndKeepsThem)
{
    std::vector<CAbstractFramePtr> frames = Take(3);
    for (const CAbstractFramePtr& frame : frames) {
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetDevice().get(), mDevice.get());
        EXPECT_TRUE(frame->GetSpec().IsEqual(mSpec));
        EXPECT_EQ(frame->GetStore().get(), mStore.get());
    }
    EXPECT_EQ(mStore->GetLiveCount(), 3);
    EXPECT_EQ(mStore->GetPoolSizeLimit(), -1);
    EXPECT_EQ(mStore->GetBusySkipLimit(), 16);
    CAbstractFrame* last = frames.back().get();
    frames.clear();
    EXPECT_EQ(mStore->GetLiveCount(), 3);
    EXPECT_EQ(mStore->GetFreeCount(), 3);
    // The frame released last comes out first.
    EXPECT_EQ(mStore->AcquireFrame(false).get(), last);
    EXPECT_EQ(mDevice->mFramesMade.load(), 3);
}

TEST_F(FrameStoreTest, FullPoolLogsAndMakesNothing)
{
    CCountedPtr<CRelayLogger> previous;
    // The pool-full line goes through the global logger rather than the device's, so the capture
    // is installed globally for this step. The call hands back the previous logger, which is
    // restored below before the capture goes away.
    SetGlobalRelayLogger(previous, CRelayLoggerPtr(mCapture.get()));
    mStore->SetPoolSizeLimit(2);
    std::vector<CAbstractFramePtr> frames = Take(2);
    // Both frames are still held, so the live count of 2 has reached the limit although the free
    // list is empty.
    EXPECT_FALSE(mStore->AcquireFrame(true));
    CCountedPtr<CRelayLogger> ours;
    SetGlobalRelayLogger(ours, previous);
    EXPECT_EQ(mCapture->CountLines(4, "Pool <Test pool> - pool full, not returning new buffer - pool size 2"), 1u);
    EXPECT_EQ(mStore->GetLiveCount(), 2);
}

TEST_F(FrameStoreTest, PendingFramesArePassedOverSixteenAtMost)
{
    // Sixteen equals the busy skip limit: every free frame is examined and passed over, the list
    // runs out, and a seventeenth frame is made.
    std::vector<CAbstractFramePtr> frames = Take(16);
    std::vector<CAbstractFrame*> order;
    for (const CAbstractFramePtr& frame : frames)
        mDevice->SetFramePending(frame.get(), true);
    // Released last to first: the free list offers them in taking order.
    while (!frames.empty()) {
        // Frames are released from 16 down to 1 and each is inserted at the front, so order ends
        // up as 1 to 16, the sequence in which the free list offers them.
        order.insert(order.begin(), frames.back().get());
        frames.pop_back();
    }
    CAbstractFramePtr fresh = mStore->AcquireFrame(true);
    EXPECT_EQ(mDevice->mFramesMade.load(), 17);
    EXPECT_EQ(std::find(order.begin(), order.end(), fresh.get()), order.end());
    for (CAbstractFrame* frame : order)
        mDevice->SetFramePending(frame, false);
    // The skipped frames must have gone back in their former order. Each one is kept in frames,
    // since dropping it would put it on top of the list and it would come out again.
    for (CAbstractFrame* expected : order) {
        CAbstractFramePtr next = mStore->AcquireFrame(false);
        EXPECT_EQ(next.get(), expected);
        frames.push_back(next);
    }
}

TEST_F(FrameStoreTest, SeventeenthPendingFrameIsHandedOutPending)
{
    // With 17 pending frames, 16 are passed over and the next is returned although it is still
    // pending, so no eighteenth frame is made.
    std::vector<CAbstractFramePtr> frames = Take(17);
    for (const CAbstractFramePtr& frame : frames)
        mDevice->SetFramePending(frame.get(), true);
    // These raw pointers stay valid after the release because the pool keeps its frames alive.
    CAbstractFrame* first = frames.front().get();
    CAbstractFrame* seventeenth = frames.back().get();
    // Released last to first, so the first taken is offered first.
    while (!frames.empty())
        frames.pop_back();
    CAbstractFramePtr taken = mStore->AcquireFrame(true);
    EXPECT_EQ(taken.get(), seventeenth);
    EXPECT_EQ(mDevice->mFramesMade.load(), 17);
    // The sixteen passed over are back, the first taken on top.
    mDevice->SetFramePending(first, false);
    EXPECT_EQ(mStore->AcquireFrame(false).get(), first);
}

TEST_F(FrameStoreTest, PendingFramesAndNothingToMakeAnswerNull)
{
    std::vector<CAbstractFramePtr> frames = Take(2);
    for (const CAbstractFramePtr& frame : frames)
        mDevice->SetFramePending(frame.get(), true);
    frames.clear();
    // Passing false forbids making a frame, so with both free frames pending the answer is null,
    // and both are put back on the free list.
    EXPECT_FALSE(mStore->AcquireFrame(false));
    EXPECT_EQ(mStore->GetFreeCount(), 2);
}

TEST_F(FrameStoreTest, StoreIsADeviceOfItsSpec)
{
    // The spec is Metal while the underlying device is MemoryBuffer, which lets the checks tell
    // the store's own answers from the device's.
    CAbstractFrameSpec gpu(kFrameTypeMetal, CTestAdapterID::MakeGPU("GPU"), MakeTestTraits(), kFrameMapModeRead,
                           kFrameSubtypeDefault);
    CCountedPtr<CAbstractFrameStore> store(new CAbstractFrameStore(CAbstractFrameDevicePtr(mDevice.get()), gpu));
    EXPECT_EQ(store->GetType(), kFrameTypeMetal);
    EXPECT_EQ(store->GetAdapterID(), gpu.GetAdapterID());
    // GetSelfPtr yields the wrapped device, not the store.
    EXPECT_EQ(store->GetSelfPtr().get(), mDevice.get());
    EXPECT_STREQ(store->GetName().GetText(), "Unnamed FrameStore");

    CAbstractFrameSpec otherMode = gpu;
    otherMode.SetMapMode(kFrameMapModeReadWrite);
    // A spec that differs in nothing but the map mode is already refused.
    EXPECT_FALSE(store->MakeFrame(otherMode));
    EXPECT_TRUE(store->MakeFrame(gpu));
    EXPECT_FALSE(store->MakeFrameForStore(mStore));
    EXPECT_TRUE(store->MakeFrameForStore(store));

    CLogText text;
    store->Print(text);
    const std::string printed = text.GetText();
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // The adapter text is left out of the comparison.
    EXPECT_EQ(printed.rfind("[Type:Metal AdapterID:", 0), 0u) << printed;
    EXPECT_NE(printed.find(" Device:[Type:MemoryBuffer AdapterID:<missing>] Name:Unnamed FrameStore Spec:[Type:Metal"),
              std::string::npos)
        << printed;
    NoxHash128State a = store->GetHash();
    NoxHash128State b = mStore->GetHash();
    EXPECT_NE(std::memcmp(a.accumulator, b.accumulator, sizeof(a.accumulator)), 0);
}

TEST_F(FrameStoreTest, DestructionDeletesPooledFramesAndLogsOnce)
{
    const int live = CTestFrame::LiveCount();
    // The returned vector is a temporary that dies at the end of this statement, so all three
    // frames are back in the pool yet still live.
    Take(3);
    EXPECT_EQ(CTestFrame::LiveCount(), live + 3);
    mStore.reset();
    EXPECT_EQ(CTestFrame::LiveCount(), live);
    EXPECT_EQ(mCapture->CountLines(3, "Pool <Test pool> - Destruct frames"), 1u);
}

TEST_F(FrameStoreTest, FrameInUseKeepsItsStoreAlive)
{
    CAbstractFramePtr frame = mStore->AcquireFrame(true);
    CAbstractFrameStore* store = mStore.get();
    // The frame holds a reference to its store, so this drops the fixture's reference without
    // destroying the pool. Releasing the frame then ends the store, and the destruct line appears
    // once.
    mStore.reset();
    EXPECT_EQ(frame->GetStore().get(), store);
    frame.reset();
    EXPECT_EQ(mCapture->CountLines(3, "Pool <Test pool> - Destruct frames"), 1u);
}

TEST_F(FrameStoreTest, MissingDeviceIsAnInvalidPointer)
{
    CCountedPtr<CAbstractFrameStore> store;
    // SafeNew reports the failed construction as a result code and leaves the pointer null;
    // success is 0.
    EXPECT_EQ(SafeNew(store, CAbstractFrameDevicePtr(), mSpec), kNoxResultInvalidPointer);
    EXPECT_FALSE(store);
    EXPECT_EQ(SafeNew(store, CAbstractFrameDevicePtr(mDevice.get()), mSpec, "CManagedFrameConversion store"), 0);
    EXPECT_STREQ(store->GetName().GetText(), "CManagedFrameConversion store");
}

}  // namespace
