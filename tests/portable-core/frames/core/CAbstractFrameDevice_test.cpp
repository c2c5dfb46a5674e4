/*
 * Checks a frame device on one thread: its cached modules, its answer to frame descriptions, its
 * context lock, and how it follows queued work. That last part rests on tags, each of which ties a
 * completion marker to the frames waiting for it. A frame is pending while a tag lists it, and a
 * tag goes away when its marker is found complete or is removed. The test marker counts how often
 * it is tested and completes on demand, so the tests can tell which markers a call looked at as
 * well as what it answered.
 */
#include "portable-core/frames/core/CAbstractFrameDevice.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/AppendValueText.h"
#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/time/NoxWallClock.h"
#include "tests/support/frames/CTestAdapterID.h"
#include "tests/support/frames/CTestCompletionMarker.h"
#include "tests/support/frames/CTestFrame.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/frames/FrameTestSpecs.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

// Compared character for character with the origin of the captured log line, spaces included.
constexpr const char* kBarrierOrigin =
    "virtual AFResult CAbstractFrameDevice::SynchronizationBarrier(const CCountedPtr<CAbstractFrameDevice> &, const "
    "LXTimeStamp &)";

class FrameDeviceTest : public testing::Test {
protected:
    // Must be declared before mDevice, whose initializer uses it; members are initialized in the
    // order of declaration.
    CCountedPtr<CCapturingRelayLogger> mCapture{new CCapturingRelayLogger};
    CCountedPtr<CTestFrameDevice> mDevice{new CTestFrameDevice(kFrameTypeAbstract, CRelayLoggerPtr(mCapture.get()))};
    CAbstractFrameDeviceModuleParsPtr mPars{new CAbstractFrameDeviceModulePars("queue", 7)};

    // Ties a new marker to the given frame and returns it, so the test can complete it later. A
    // null frame gives an empty list, which the device accepts: the marker then has a tag without
    // frames.
    CCountedPtr<CTestCompletionMarker> Attach(const CAbstractFramePtr& frame, bool throttled = false,
                                              bool needsContext = false)
    {
        CCountedPtr<CTestCompletionMarker> marker(new CTestCompletionMarker(throttled, needsContext));
        TBarebonesLazyArray<CAbstractFramePtr> frames;
        if (frame)
            frames.Append(frame);
        EXPECT_EQ(mDevice->AttachFramesToMarker(frames, CAbstractFrameCompletionMarkerPtr(marker.get())), 0);
        return marker;
    }
};

TEST_F(FrameDeviceTest, ModuleParametersCompareKeyAndName)
{
    EXPECT_TRUE(mPars->IsEqual(CAbstractFrameDeviceModuleParsPtr(new CAbstractFrameDeviceModulePars("queue", 7))));
    EXPECT_FALSE(mPars->IsEqual(CAbstractFrameDeviceModuleParsPtr(new CAbstractFrameDeviceModulePars("queue", 8))));
    // Names are compared with regard to case.
    EXPECT_FALSE(mPars->IsEqual(CAbstractFrameDeviceModuleParsPtr(new CAbstractFrameDeviceModulePars("queuE", 7))));
    EXPECT_FALSE(mPars->IsEqual(nullptr));
}

TEST_F(FrameDeviceTest, SharedModulesAreReusedUnlessExclusiveUseFindsThemHeld)
{
    CAbstractFrameDeviceModulePtr first = mDevice->GetModule(mPars, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetDevice().get(), mDevice.get());
    EXPECT_EQ(mDevice->GetModule(mPars, 0), first);
    EXPECT_EQ(mDevice->mModulesMade.load(), 1);

    // The test still holds first, so exclusive use can't have it and a second module is made for
    // the same parameters.
    CAbstractFrameDeviceModulePtr second = mDevice->GetModule(mPars, CAbstractFrameDevice::kModuleExclusive);
    EXPECT_NE(second, first);
    EXPECT_EQ(mDevice->mModulesMade.load(), 2);
    // The new one is searched first now.
    EXPECT_EQ(mDevice->GetModule(mPars, 0), second);

    // With both references dropped the cached modules are free again, so the exclusive request
    // below reuses one and the count stays at 2.
    second.reset();
    first.reset();
    EXPECT_TRUE(mDevice->GetModule(mPars, CAbstractFrameDevice::kModuleExclusive));
    EXPECT_EQ(mDevice->mModulesMade.load(), 2);
}

TEST_F(FrameDeviceTest, ModuleThatCannotBeMadeIsNull)
{
    mDevice->mRefuseModules = true;
    // A refusal shows up as a null module on the shared path and on the per-thread path alike, so
    // callers must test the result of either.
    EXPECT_FALSE(mDevice->GetModule(mPars, 0));
    EXPECT_FALSE(mDevice->GetModule(mPars, CAbstractFrameDevice::kModulePerThread));
}

TEST_F(FrameDeviceTest, PerThreadModulesAreKeptPerThreadAndReleasedWithTheDevice)
{
    CAbstractFrameDeviceModulePtr mine = mDevice->GetModule(mPars, CAbstractFrameDevice::kModulePerThread);
    EXPECT_EQ(mDevice->GetModule(mPars, CAbstractFrameDevice::kModulePerThread), mine);
    // Shared and per-thread modules are kept apart: equal parameters without the flag give another
    // module on the same thread.
    EXPECT_NE(mDevice->GetModule(mPars, 0), mine);
    EXPECT_EQ(mDevice->CountPerThreadCells(), 1);
    const int32_t heldByCell = mine->GetRefCount();
    // Taken before mine is dropped, so the module outlives the device and its count can be read.
    // It replaces mine one for one, which brings the count back to heldByCell just before the
    // device goes.
    CCountedObjectPtr keep(mine.get());
    mine.reset();
    mDevice.reset();
    // The device's destruction released the thread's cell's reference.
    EXPECT_EQ(keep->GetRefCount(), heldByCell - 1);
}

// Devices with per-thread modules come and go as hubs are rebuilt; the
// thread keys they use must not run out.
TEST_F(FrameDeviceTest, ManyDevicesWithPerThreadModulesKeepWorking)
{
    for (int i = 0; i < 2000; ++i) {
        CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
        CAbstractFrameDeviceModulePtr module = device->GetModule(mPars, CAbstractFrameDevice::kModulePerThread);
        ASSERT_TRUE(module) << i;
        // A count of 1 shows that the new device starts without cells left from the rounds before.
        // The repeated request below then shows that the cell can be found again through the
        // thread key.
        ASSERT_EQ(device->CountPerThreadCells(), 1) << i;
        ASSERT_EQ(device->GetModule(mPars, CAbstractFrameDevice::kModulePerThread), module) << i;
    }
}

struct CompatibilityCase {
    CAbstractFrameType type;
    CAbstractFrameSubtype subtype;
    // When set, the description names a CPU adapter; the device under test is built without one.
    bool namesAdapter;
    bool compatible;
};

class SpecCompatibilityTest : public testing::TestWithParam<CompatibilityCase> {};

TEST_P(SpecCompatibilityTest, BaseDevice)
{
    const CompatibilityCase& c = GetParam();
    // The plain base class is tested here, not the test device, so no override can affect the
    // answer.
    CCountedPtr<CAbstractFrameDevice> device(new CAbstractFrameDevice(nullptr, 1000000));
    CAbstractFrameSpec spec(c.type, c.namesAdapter ? CTestAdapterID::MakeCPU() : nullptr, kFrameMapModeAny,
                            c.subtype);
    EXPECT_EQ(device->IsSpecCompatible(spec), c.compatible);
}

// The second row is the accepted pattern, and each of the last three changes one thing in it: the
// subtype, the type or the adapter. A refusal therefore points to that one field.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecCompatibilityTest,
    testing::Values(CompatibilityCase{kFrameTypeAny, kFrameSubtypeAny, false, true},
                    CompatibilityCase{kFrameTypeAbstract, kFrameSubtypeDefault, false, true},
                    CompatibilityCase{kFrameTypeAbstract, kFrameSubtypeSlowMemory, false, false},
                    CompatibilityCase{kFrameTypeMemoryBuffer, kFrameSubtypeDefault, false, false},
                    CompatibilityCase{kFrameTypeAbstract, kFrameSubtypeDefault, true, false}));

TEST_F(FrameDeviceTest, PrintsTypeAndMissingAdapter)
{
    CLogText text;
    mDevice->Print(text);
    // The device was made without an adapter id, and the text says so instead of leaving the field
    // out.
    EXPECT_STREQ(text.GetText(), "[Type:Abstract AdapterID:<missing>]");
}

TEST_F(FrameDeviceTest, ContextLockIsRecursiveForItsHolder)
{
    CAbstractFrameDeviceContextHolder holder{mDevice.get(), false};
    EXPECT_EQ(LockFrameDeviceContext(holder), 0);
    // Succeeds although the context is already locked, because the same thread holds it. It counts
    // as a second lock, hence the two unlocks below.
    EXPECT_TRUE(TryLockFrameDeviceContext(holder));
    EXPECT_EQ(UnlockFrameDeviceContext(holder), 0);
    EXPECT_EQ(UnlockFrameDeviceContext(holder), 0);
}

TEST_F(FrameDeviceTest, BarrierWithoutQueuedWorkAnswersAtOnce)
{
    CCountedPtr<CAbstractFrameDevice> base(new CAbstractFrameDevice(nullptr, 1000000));
    // No marker was set on either device, so even an unlimited deadline must not make the barrier
    // wait. Both directions are tried, and the counter and the empty log show that nothing was
    // polled or reported.
    EXPECT_EQ(base->SynchronizationBarrier(CAbstractFrameDevicePtr(mDevice.get()), kLXTimeStampUnlimited), 0);
    EXPECT_EQ(mDevice->SynchronizationBarrier(base, kLXTimeStampUnlimited), 0);
    EXPECT_EQ(mDevice->mMarkerPendingCalls.load(), 0);
    EXPECT_TRUE(mCapture->GetLines().empty());
}

TEST_F(FrameDeviceTest, BarrierPollsUntilTheMarkerCompletes)
{
    CCountedPtr<CTestCompletionMarker> marker(new CTestCompletionMarker);
    // The first two tests find the marker incomplete and the third completes it. With an unlimited
    // deadline that is the one thing that ends the wait.
    marker->mCompleteAfterTests = 3;
    mDevice->SetNextMarker(CAbstractFrameCompletionMarkerPtr(marker.get()));
    EXPECT_EQ(mDevice->SynchronizationBarrier(nullptr, kLXTimeStampUnlimited), 0);
    EXPECT_EQ(marker->mTests.load(), 3);
    // The barrier leaves no tag behind once its marker has completed.
    EXPECT_EQ(mDevice->CountCompletionTags(), 0);
}

TEST_F(FrameDeviceTest, ExpiredBarrierGivesUpAtTheFirstPendingTest)
{
    CCountedPtr<CTestCompletionMarker> marker(new CTestCompletionMarker);
    // Set once and used by all three rounds. It isn't told to complete, so each barrier can end by
    // its deadline alone.
    mDevice->SetNextMarker(CAbstractFrameCompletionMarkerPtr(marker.get()));
    // Three ways of being late: the special expired value, zero, and a wall clock time 1000 ns in
    // the past.
    for (const LXTimeStamp deadline : {kLXTimeStampExpired, LXTimeStamp{0}, KTAVGetWallClockNs() - 1000}) {
        // Each round expects exactly one line, so those of the round before must go first.
        mCapture->Clear();
        EXPECT_EQ(mDevice->SynchronizationBarrier(nullptr, deadline), kSocketTimeout);
        // Giving up also takes the tag away; otherwise every timed-out barrier would leave one
        // behind.
        EXPECT_EQ(mDevice->CountCompletionTags(), 0);
        ASSERT_EQ(mCapture->GetLines().size(), 1u);
        EXPECT_EQ(mCapture->GetLines()[0].origin, kBarrierOrigin);
        EXPECT_EQ(mCapture->GetLines()[0].level, 4);
        EXPECT_EQ(mCapture->GetLines()[0].text, "Timeout expired while querying completion for arbitration.");
    }
}

TEST_F(FrameDeviceTest, AttachRefusesMissingMarkerAndForeignFrames)
{
    CCountedPtr<CTestFrameDevice> other(new CTestFrameDevice);
    CAbstractFramePtr foreign = other->MakeFrame(MakeTestSpec());
    CAbstractFramePtr own = mDevice->MakeFrame(MakeTestSpec());
    TBarebonesLazyArray<CAbstractFramePtr> frames;
    frames.Append(own);
    // The marker is what is wrong here: the list holds just a frame of this device.
    EXPECT_EQ(mDevice->AttachFramesToMarker(frames, nullptr), kNoxResultInvalidPointer);
    frames.Append(foreign);
    CAbstractFrameCompletionMarkerPtr marker = mDevice->MakeCompletionMarker();
    ASSERT_TRUE(marker);
    EXPECT_EQ(mDevice->AttachFramesToMarker(frames, marker), kNoxResultUnexpected);
    frames.Append(nullptr);
    // The list was own, foreign, null; taking out index 1 leaves own and null, so the second
    // refusal is due to the null frame.
    frames.RemoveAt(1);
    EXPECT_EQ(mDevice->AttachFramesToMarker(frames, marker), kNoxResultUnexpected);
    // The device's own frame stood first in each refused list, yet nothing was attached: a bad
    // entry refuses the whole call.
    EXPECT_EQ(mDevice->CountCompletionTags(), 0);
}

TEST_F(FrameDeviceTest, FramesStayPendingUntilTheirMarkerCompletes)
{
    CAbstractFramePtr frame = mDevice->MakeFrame(MakeTestSpec());
    CAbstractFramePtr idle = mDevice->MakeFrame(MakeTestSpec());
    EXPECT_FALSE(mDevice->IsFramePending(frame, 0));
    CCountedPtr<CTestCompletionMarker> marker = Attach(frame);
    EXPECT_TRUE(mDevice->IsFramePending(frame, 0));
    // Belonging to the same device isn't enough; a frame is pending through a tag that lists it.
    EXPECT_FALSE(mDevice->IsFramePending(idle, 0));
    EXPECT_TRUE(mDevice->IsMarkerPending(CAbstractFrameCompletionMarkerPtr(marker.get()), 0));
    // The marker counts as complete from now on, but the frame stops being pending with the first
    // call that is allowed to retire the tag, which is the one with flags 0.
    marker->mCompleteAfterTests = 0;
    // Without retiring, the tag stays.
    EXPECT_TRUE(mDevice->IsFramePending(frame, CAbstractFrameDevice::kPendingNoRetire));
    EXPECT_FALSE(mDevice->IsFramePending(frame, 0));
    EXPECT_EQ(mDevice->CountCompletionTags(), 0);
}

TEST_F(FrameDeviceTest, ForgottenFramesLeaveTheirTags)
{
    CAbstractFramePtr a = mDevice->MakeFrame(MakeTestSpec());
    CAbstractFramePtr b = mDevice->MakeFrame(MakeTestSpec());
    CCountedPtr<CTestCompletionMarker> marker(new CTestCompletionMarker);
    TBarebonesLazyArray<CAbstractFramePtr> frames;
    frames.Append(a);
    frames.Append(b);
    // Listed twice on purpose, so that forgetting the frame has to cope with a repeated entry.
    frames.Append(a);
    ASSERT_EQ(mDevice->AttachFramesToMarker(frames, CAbstractFrameCompletionMarkerPtr(marker.get())), 0);
    // The array holds counted references, so without this the reset of a below would not destroy
    // the frame.
    frames.Free();
    a.reset();  // a frame's destruction forgets it
    EXPECT_TRUE(mDevice->IsFramePending(b, CAbstractFrameDevice::kPendingNoRetire));
    mDevice->ForgetFrame(b.get());
    EXPECT_FALSE(mDevice->IsFramePending(b, CAbstractFrameDevice::kPendingNoRetire));
    // The tag outlives its last frame: it still stands for queued work whose marker hasn't
    // completed.
    EXPECT_EQ(mDevice->CountCompletionTags(), 1);
}

TEST_F(FrameDeviceTest, RemovingMarkers)
{
    CCountedPtr<CTestCompletionMarker> a = Attach(nullptr);
    CCountedPtr<CTestCompletionMarker> b = Attach(nullptr);
    CCountedPtr<CTestCompletionMarker> absent(new CTestCompletionMarker);
    // Removing a marker that was not attached reports false and leaves both tags alone.
    EXPECT_FALSE(mDevice->RemoveCompletionMarker(CAbstractFrameCompletionMarkerPtr(absent.get())));
    EXPECT_EQ(mDevice->CountCompletionTags(), 2);
    EXPECT_TRUE(mDevice->RemoveCompletionMarker(CAbstractFrameCompletionMarkerPtr(a.get())));
    EXPECT_EQ(mDevice->CountCompletionTags(), 1);
    mDevice->RemoveAllCompletionMarkers();
    EXPECT_EQ(mDevice->CountCompletionTags(), 0);
    // The count of 1 is this test's own reference, so the device has let go of the marker along
    // with its tag.
    EXPECT_EQ(b->GetRefCount(), 1);
}

TEST_F(FrameDeviceTest, ThrottledMarkersAreTestedOncePerIntervalAndStopAtTheFirstIncomplete)
{
    CCountedPtr<CTestCompletionMarker> first = Attach(nullptr, true);
    CCountedPtr<CTestCompletionMarker> second = Attach(nullptr, true);
    CCountedPtr<CTestCompletionMarker> plain = Attach(nullptr);
    // The first throttled marker is incomplete, which spares the second one its test in this pass.
    // The plain marker isn't held back by that and is tested.
    mDevice->RetireCompletedMarkers(true);
    EXPECT_EQ(first->mTests.load(), 1);
    EXPECT_EQ(second->mTests.load(), 0);
    EXPECT_EQ(plain->mTests.load(), 1);

    first->mCompleteAfterTests = 0;
    second->mCompleteAfterTests = 0;
    mDevice->RetireCompletedMarkers(true);
    // Both throttled markers are now complete and are tested and retired in one pass, the second
    // for the first time. The tag left over is that of plain, which was not told to complete.
    EXPECT_EQ(mDevice->CountCompletionTags(), 1);
    EXPECT_EQ(second->mTests.load(), 1);
}

TEST_F(FrameDeviceTest, ContextMarkersAreTestedWithTheContextLocked)
{
    CCountedPtr<CTestCompletionMarker> marker = Attach(nullptr, false, true);
    marker->mCompleteAfterTests = 1;
    // The test takes no lock itself, so the lock that the marker sees must have been taken by this
    // call.
    mDevice->RetireCompletedMarkers(false);
    EXPECT_EQ(marker->mContextTests.load(), 1);
    EXPECT_TRUE(marker->mContextWasLocked.load());
    EXPECT_EQ(mDevice->CountCompletionTags(), 0);
}

TEST_F(FrameDeviceTest, RecycledTagsComeBackEmptyWithTheirStorage)
{
    CAbstractFramePtr frame = mDevice->MakeFrame(MakeTestSpec());
    CCountedPtr<CAbstractFrameCompletionMarkerTagStore> store(
        new CAbstractFrameCompletionMarkerTagStore(CAbstractFrameCompletionMarkerPtr()));
    CRecycledCountedObjectPtr taken = store->Acquire(true);
    auto* tag = static_cast<CAbstractFrameCompletionMarkerTag*>(taken.get());
    tag->mMarker = mDevice->MakeCompletionMarker();
    // The tag takes a bare pointer and so doesn't keep the frame alive; this is why a frame that
    // is destroyed has to be forgotten by its device.
    tag->mFrames.Append(frame.get());
    // Remembered to show that emptying the list keeps its memory: the count goes back to 0 while
    // the block stays the same, so a reused tag needn't allocate again.
    const void* block = tag->mFrames.GetBlock();
    // Gives the tag back to the store, which clears it but keeps the object. The pointer in tag is
    // used again after the check below has shown that it is the object handed out.
    taken.reset();
    CRecycledCountedObjectPtr again = store->Acquire(true);
    ASSERT_EQ(again.get(), tag);
    EXPECT_FALSE(tag->mMarker);
    EXPECT_FALSE(tag->mNext);
    EXPECT_EQ(tag->mFrames.GetCount(), 0);
    EXPECT_EQ(tag->mFrames.GetBlock(), block);
}

TEST_F(FrameDeviceTest, QueueingNeedsADeviceAtEveryRoot)
{
    CAbstractFramePtr frame = mDevice->MakeFrame(MakeTestSpec());
    // A pair may have a null second frame, whereas a null entry in a list, as below, makes the
    // call fail.
    EXPECT_EQ(QueueFramePairCompletionMarkers(frame, nullptr), 0);
    TBarebonesLazyArray<CAbstractFramePtr> frames;
    frames.Append(frame);
    frames.Append(nullptr);
    EXPECT_EQ(QueueFrameCompletionMarkers(frames), kNoxResultInvalidPointer);

    // A device that queues work gets the frames attached to its marker.
    CCountedPtr<CTestCompletionMarker> marker(new CTestCompletionMarker);
    mDevice->SetNextMarker(CAbstractFrameCompletionMarkerPtr(marker.get()));
    // This device has no marker set, so it has nothing queued to wait for. The call still
    // succeeds, and each frame is handled by its own device: frame gets a tag, elsewhere gets
    // none.
    CCountedPtr<CTestFrameDevice> other(new CTestFrameDevice);
    CAbstractFramePtr elsewhere = other->MakeFrame(MakeTestSpec());
    EXPECT_EQ(QueueFramePairCompletionMarkers(frame, elsewhere), 0);
    EXPECT_TRUE(mDevice->IsFramePending(frame, CAbstractFrameDevice::kPendingNoRetire));
    EXPECT_EQ(other->CountCompletionTags(), 0);
}

TEST(AppendValueTextTest, Forms)
{
    CLogText text;
    AppendValueText(text, static_cast<const CAbstractFrame*>(nullptr));
    char expected[64];
    // How %p prints a null pointer differs between C libraries, so the expected text is made with
    // the same format instead of being written out.
    std::snprintf(expected, sizeof(expected), "(CAbstractFrame *) %p", static_cast<const void*>(nullptr));
    EXPECT_STREQ(text.GetText(), expected);
    CLogText pointer;
    // The static type of the argument decides the name in brackets: the object is a CLogText, but
    // the text says void const *.
    AppendValueText(pointer, static_cast<const void*>(&text));
    std::snprintf(expected, sizeof(expected), "(void const *) %p", static_cast<const void*>(&text));
    EXPECT_STREQ(pointer.GetText(), expected);
}

}  // namespace
