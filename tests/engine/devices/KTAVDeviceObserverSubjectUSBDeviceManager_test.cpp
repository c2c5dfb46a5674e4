/*
 * Simulated USB devices are plugged and unplugged while a manual clock drives the main loop, and
 * the tests count the changes the subject reports. A known device is found by a scan that reports
 * 100 milliseconds after Init or within that time after an arrival, and it gets a watch through
 * which its removal is heard. Tests therefore advance the clock by exact steps and read the
 * observer's count and the number of watches in between. At the end the number of open registry
 * handles must be back at its first value.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/devices/KTAVDeviceObserverSubjectUSBDeviceManager.h"
#include "platform/iokit/IORegistry.h"
#include "platform/iokit/testing/IOUSBSimulatedBusTesting.h"
#include "tests/support/KTAVManualMainLoop.h"
#include "tests/support/KTAVSimulatedUSBDevices.h"
#include "tests/support/KTAVTestChangeObserver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KTAVSimulatedUSBDevices::Other;
using KTAVSimulatedUSBDevices::Product118;

const std::string& kInternal = kKTAVPropDeviceObserverChangeInternal;

// The subject on the simulated bus, with the main loop on the manual clock.
class KTAVUSBSubjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IOUSBTestingReset();
        // Taken before a subject exists, so any handle that the subject or its scans fail to
        // release shows up in TearDown.
        mHandles = IORegistry::GetInstance().GetOpenHandleCount();
    }
    void TearDown() override
    {
        // A test may have destroyed the subject itself, which leaves the pointer null.
        if (mSubject) {
            mSubject->RemoveObserver(&mObserver, true);
            mSubject.reset();
        }
        // Longer than the 100 millisecond scan delay, so a scan still pending comes due after the
        // subject is gone and before the handles are counted.
        mLoop.AdvanceMilliseconds(200);
        IOUSBTestingReset();
        EXPECT_EQ(IORegistry::GetInstance().GetOpenHandleCount(), mHandles);
    }

    // Kept apart from SetUp so that a test can plug devices before Init and have them present at
    // start-up.
    void Start()
    {
        mSubject = std::make_shared<KTAVDeviceObserverSubjectUSBDeviceManager>();
        ASSERT_EQ(mSubject->AddObserver(&mObserver, true).GetCode(), KTAVResult::Ok);
        ASSERT_TRUE(mSubject->Init().Succeeded());
        mStart = mLoop.ElapsedMilliseconds();
    }

    size_t Heard() const { return mObserver.Count(kInternal); }

    // Declared first, so it is built before the subject that schedules work on it and destroyed
    // after it.
    KTAVManualMainLoop mLoop;
    KTAVTestChangeObserver mObserver;
    std::shared_ptr<KTAVDeviceObserverSubjectUSBDeviceManager> mSubject;
    size_t mHandles = 0;
    uint64_t mStart = 0;
};

TEST_F(KTAVUSBSubjectTest, AKnownDeviceAtStartUpIsHeardOnce100MillisecondsAfterInit)
{
    IOUSBTestingPlug(Product118(0x01100000));
    Start();
    // 99 milliseconds and then 1 more pin the delay to exactly 100: a report any earlier fails the
    // first check, any later the second.
    mLoop.AdvanceMilliseconds(99);
    EXPECT_EQ(Heard(), 0u);
    mLoop.AdvanceMilliseconds(1);
    ASSERT_EQ(Heard(), 1u);
    EXPECT_EQ(mObserver.mHeard[0].objectID, mSubject->GetObjectID());
    EXPECT_TRUE(mObserver.mHeard[0].value);
    // Observers take true from the notification; the property reads false.
    EXPECT_FALSE(mSubject->GetBoolProperty(kInternal));
    mLoop.AdvanceMilliseconds(500);
    // A further 500 milliseconds add nothing, so a device that stays plugged in is not reported
    // again.
    EXPECT_EQ(Heard(), 1u);
    EXPECT_EQ(mSubject->GetInterestRegistrationCount(), 1u);
}

TEST_F(KTAVUSBSubjectTest, WithoutAKnownDeviceNothingIsHeard)
{
    IOUSBTestingPlug(Other(0x05E3, 0x0610, 0x01000000, "USB Hub"));
    Start();
    mLoop.AdvanceMilliseconds(300);
    EXPECT_EQ(Heard(), 0u);
    // An unknown device plugged later is not heard, nor watched.
    const uint64_t keyboard = IOUSBTestingPlug(Other(0x046D, 0xC31C, 0x01300000, "Keyboard"));
    mLoop.AdvanceMilliseconds(300);
    IOUSBTestingUnplug(keyboard);
    mLoop.AdvanceMilliseconds(10);
    EXPECT_EQ(Heard(), 0u);
    EXPECT_EQ(mSubject->GetInterestRegistrationCount(), 0u);
}

TEST_F(KTAVUSBSubjectTest, TwoKnownDevicesInOneScanAreHeardOnce)
{
    Start();
    // Lets the start-up scan at 100 milliseconds pass over an empty bus, so that the two arrivals
    // below fall into a scan of their own.
    mLoop.AdvanceMilliseconds(150);
    IOUSBTestingPlug(Product118(0x01100000));
    IOUSBTestingPlug(Product118(0x01200000));
    mLoop.AdvanceMilliseconds(300);
    EXPECT_EQ(Heard(), 1u);
    // The arrivals share one report, but each device needs its own watch for its removal to be
    // heard.
    EXPECT_EQ(mSubject->GetInterestRegistrationCount(), 2u);
}

TEST_F(KTAVUSBSubjectTest, TerminationIsHeardOnceAndOtherMessagesNot)
{
    // A device with the partner's vendor ID counts as known too.
    auto partner = Other(kKTAVPartnerUSBVendorID, 0xF535, 0x01400000, "Partner device");
    const uint64_t device = IOUSBTestingPlug(partner);
    Start();
    mLoop.AdvanceMilliseconds(100);
    ASSERT_EQ(Heard(), 1u);
    // The watch receives other messages as well; a suspended device is still there, so this one
    // must not be reported.
    IOUSBTestingSendMessage(device, kIOMessageServiceIsSuspended);
    mLoop.AdvanceMilliseconds(1);
    EXPECT_EQ(Heard(), 1u);
    IOUSBTestingUnplug(device);
    // One millisecond is enough, because a removal is reported straight from the watch and does
    // not wait for a scan.
    mLoop.AdvanceMilliseconds(1);
    EXPECT_EQ(Heard(), 2u);
    // The watch is kept after the device went, and after Deinit.
    EXPECT_EQ(mSubject->GetInterestRegistrationCount(), 1u);
    mSubject->Deinit();
    EXPECT_EQ(mSubject->GetInterestRegistrationCount(), 1u);
}

TEST_F(KTAVUSBSubjectTest, ReplugsAreHeardEachTimeAndEachArrivalAddsAWatch)
{
    Start();
    mLoop.AdvanceMilliseconds(100);
    for (size_t round = 0; round < 3; ++round) {
        const uint64_t device = IOUSBTestingPlug(Product118(0x01100000));
        mLoop.AdvanceMilliseconds(100);
        // The count goes 1, 2, 3 over the rounds, as a watch is added on each arrival and none is
        // taken away.
        EXPECT_EQ(mSubject->GetInterestRegistrationCount(), round + 1);
        IOUSBTestingUnplug(device);
        mLoop.AdvanceMilliseconds(1);
        EXPECT_EQ(mSubject->GetInterestRegistrationCount(), round + 1);
    }
    // The watches of the devices gone stay silent.
    EXPECT_EQ(Heard(), 6u);
}

TEST_F(KTAVUSBSubjectTest, AFailedWatchStillReportsTheArrival)
{
    auto profile = Product118(0x01100000);
    // Only the setting up of the watch fails. The device is known all the same, so its arrival has
    // to be reported.
    profile.failures[IOUSBSimulatedCall::AddInterestNotification] = kIOReturnNoResources;
    const uint64_t device = IOUSBTestingPlug(profile);
    // A device whose vendor cannot be read is skipped.
    auto unreadable = Product118(0x01200000);
    unreadable.failures[IOUSBSimulatedCall::GetDeviceVendor] = kIOReturnNoResources;
    IOUSBTestingPlug(unreadable);
    Start();
    mLoop.AdvanceMilliseconds(100);
    EXPECT_EQ(Heard(), 1u);
    EXPECT_EQ(mSubject->GetInterestRegistrationCount(), 0u);
    IOUSBTestingUnplug(device);
    mLoop.AdvanceMilliseconds(10);
    // Without a watch the removal goes unheard, and the count stays at the one arrival.
    EXPECT_EQ(Heard(), 1u);
}

TEST_F(KTAVUSBSubjectTest, AfterDeinitOrDestructionNothingIsHeard)
{
    IOUSBTestingPlug(Product118(0x01100000));
    Start();
    // The first scan is still pending when the subject stops listening.
    mSubject->Deinit();
    // Goes well past the 100 milliseconds at which the pending scan would have reported.
    mLoop.AdvanceMilliseconds(200);
    IOUSBTestingPlug(Product118(0x01200000));
    mLoop.AdvanceMilliseconds(200);
    EXPECT_EQ(Heard(), 0u);

    // Listening again after Deinit works as after the first Init.
    ASSERT_TRUE(mSubject->Init().Succeeded());
    mLoop.AdvanceMilliseconds(100);
    // Both devices are on the bus by now, and the new start-up scan reports them together as one
    // change.
    EXPECT_EQ(Heard(), 1u);

    // Destroyed with a scan pending: the scan finds nothing to run on.
    const uint64_t third = IOUSBTestingPlug(Product118(0x01300000));
    // Runs what is due without moving the clock, so the arrival is taken in while its scan still
    // lies ahead when the subject is destroyed.
    mLoop.RunPending();
    mSubject->RemoveObserver(&mObserver, true);
    mSubject.reset();
    mLoop.AdvanceMilliseconds(200);
    IOUSBTestingUnplug(third);
    mLoop.AdvanceMilliseconds(10);
    EXPECT_EQ(Heard(), 1u);
}

} // namespace
