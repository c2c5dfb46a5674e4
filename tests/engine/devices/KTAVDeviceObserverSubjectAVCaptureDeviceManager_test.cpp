/*
 * Connect and disconnect notifications of simulated capture devices are sent through the
 * notification centre, and the tests check what the subject passes on to its observers. A test
 * calls Init, connects or disconnects a device, and reads what two recording observers heard, one
 * added as internal and one as external. Init adds two registrations to the default notification
 * centre, which outlives the subject, so Deinit or destruction has to take them out again. The
 * fixture checks this by comparing the registration count at both ends of each test.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVDeviceObserverSubjectAVCaptureDeviceManager.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/KTAVTestChangeObserver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::string& kInternal = kKTAVPropDeviceObserverChangeInternal;
const std::string& kExternal = kKTAVPropDeviceObserverChange;

// One profile has video only and the other audio only, so the tests can show that the media type
// does not filter the reports.
const AVCaptureDeviceProfile kCamera{"cam-1", "Camera", {AVMediaTypeVideo}, {}, 30.0, 1280, 720};
const AVCaptureDeviceProfile kMicrophone{"mic-1", "Microphone", {AVMediaTypeAudio}, {}, 0.0, 0, 0};

// The subject with an internal and an external observer; the notification
// centre must be left as it was found.
class KTAVAVCaptureSubjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AVFoundationTestingReset();
        // The subject is built together with the fixture, so this count is taken after its
        // construction but before Init. Whatever Init adds must be gone when TearDown counts
        // again.
        mRegistrations = NSNotificationCenter::defaultCenter().registrationCount();
        ASSERT_EQ(mSubject->AddObserver(&mInternal, true).GetCode(), KTAVResult::Ok);
        ASSERT_EQ(mSubject->AddObserver(&mExternal, false).GetCode(), KTAVResult::Ok);
    }
    void TearDown() override
    {
        mSubject->RemoveObserver(&mInternal, true);
        mSubject->RemoveObserver(&mExternal, false);
        // The subject is declared before the observers, and members are destroyed in reverse
        // order, so without this reset it would outlive the observers whose addresses it was
        // given. It must also be gone before the count below, which then covers tests that leave
        // it initialised.
        mSubject.reset();
        EXPECT_EQ(NSNotificationCenter::defaultCenter().registrationCount(), mRegistrations);
        AVFoundationTestingReset();
    }

    std::shared_ptr<KTAVDeviceObserverSubjectAVCaptureDeviceManager> mSubject =
        std::make_shared<KTAVDeviceObserverSubjectAVCaptureDeviceManager>();
    KTAVTestChangeObserver mInternal;
    KTAVTestChangeObserver mExternal;
    size_t mRegistrations = 0;
};

TEST_F(KTAVAVCaptureSubjectTest, NameAndNoRegistrationBeforeInit)
{
    EXPECT_EQ(mSubject->GetFriendlyName(), "Device Observer Subject (AVCapture)");
    EXPECT_EQ(mSubject->GetNotificationObserver(), nullptr);
    // Without Init there is no registration, so this connection must pass unheard.
    AVFoundationTestingConnectDevice(kCamera);
    EXPECT_TRUE(mInternal.mHeard.empty());
}

TEST_F(KTAVAVCaptureSubjectTest, ConnectAndDisconnectOfAnyDeviceEachReachTheInternalObserversOnce)
{
    ASSERT_TRUE(mSubject->Init().Succeeded());
    const NSObject* observer = mSubject->GetNotificationObserver();
    ASSERT_NE(observer, nullptr);
    // Two registrations under one observer object: one for connecting and one for disconnecting.
    EXPECT_EQ(NSNotificationCenter::defaultCenter().registrationCount(observer), 2u);

    AVFoundationTestingConnectDevice(kCamera);
    EXPECT_EQ(mInternal.Count(kInternal), 1u);
    AVFoundationTestingDisconnectDevice(kCamera.uniqueID);
    ASSERT_EQ(mInternal.Count(kInternal), 2u);
    // Both reports alike.
    EXPECT_EQ(mInternal.mHeard[0].key, mInternal.mHeard[1].key);
    // Key and value are the same for both events, so an observer cannot tell from them whether a
    // device came or went; it has to look at the devices again.
    EXPECT_EQ(mInternal.mHeard[0].value, mInternal.mHeard[1].value);
    EXPECT_TRUE(mInternal.mHeard[1].value);

    // A microphone is heard too, although it gives no source.
    AVFoundationTestingConnectDevice(kMicrophone);
    EXPECT_EQ(mInternal.Count(kInternal), 3u);
    // Other notification names are not.
    NSNotificationCenter::defaultCenter().postNotificationName("SomethingElse", nullptr);
    // Still the 3 from camera in, camera out and microphone in.
    EXPECT_EQ(mInternal.Count(kInternal), 3u);
    // The application's observers hear the change only through the handler.
    EXPECT_TRUE(mExternal.mHeard.empty());
    mSubject->Deinit();
}

TEST_F(KTAVAVCaptureSubjectTest, DeinitLeavesNoRegistrationAndALaterInitRegistersAgain)
{
    ASSERT_TRUE(mSubject->Init().Succeeded());
    mSubject->Deinit();
    EXPECT_EQ(mSubject->GetNotificationObserver(), nullptr);
    // Deinit alone must bring the count back, while the subject still exists.
    EXPECT_EQ(NSNotificationCenter::defaultCenter().registrationCount(), mRegistrations);
    AVFoundationTestingConnectDevice(kCamera);
    AVFoundationTestingDisconnectDevice(kCamera.uniqueID);
    EXPECT_TRUE(mInternal.mHeard.empty());

    ASSERT_TRUE(mSubject->Init().Succeeded());
    EXPECT_NE(mSubject->GetNotificationObserver(), nullptr);
    AVFoundationTestingConnectDevice(kCamera);
    // Exactly one report: nothing was heard while deinitialised, and the new Init does not double
    // the registrations.
    EXPECT_EQ(mInternal.Count(kInternal), 1u);
    mSubject->Deinit();
}

TEST_F(KTAVAVCaptureSubjectTest, ASecondInitKeepsOneRegistrationPerNotification)
{
    ASSERT_TRUE(mSubject->Init().Succeeded());
    ASSERT_TRUE(mSubject->Init().Succeeded());
    // Two more than at the start, not four. With four, the single connection below would be
    // reported twice.
    EXPECT_EQ(NSNotificationCenter::defaultCenter().registrationCount(), mRegistrations + 2);
    AVFoundationTestingConnectDevice(kCamera);
    EXPECT_EQ(mInternal.Count(kInternal), 1u);
    mSubject->Deinit();
}

TEST_F(KTAVAVCaptureSubjectTest, DestructionWhileInitialisedRemovesTheRegistration)
{
    ASSERT_TRUE(mSubject->Init().Succeeded());
    // The observers are taken off first because the subject is destroyed here without Deinit, and
    // only the destructor is left to remove the registrations.
    mSubject->RemoveObserver(&mInternal, true);
    mSubject->RemoveObserver(&mExternal, false);
    mSubject.reset();
    EXPECT_EQ(NSNotificationCenter::defaultCenter().registrationCount(), mRegistrations);
    // Would reach freed memory under the address sanitizer if still registered.
    AVFoundationTestingConnectDevice(kCamera);
    // TearDown calls through mSubject without checking for null, so it needs a subject to work on.
    // The new one has no observers, and the removals there find nothing to take off.
    mSubject = std::make_shared<KTAVDeviceObserverSubjectAVCaptureDeviceManager>();
}

TEST(KTAVAVCaptureSubject, AFailingUnitInitIsReturnedAndRegistersNothing)
{
    // Not shared, so the unit's Init cannot make its pins and fails.
    const size_t before = NSNotificationCenter::defaultCenter().registrationCount();
    KTAVDeviceObserverSubjectAVCaptureDeviceManager subject;
    const KTAVResult result = subject.Init();
    EXPECT_EQ(result.GetCode(), KTAVResult::ErrNullPointer);
    // The error of the unit's Init has to be returned before anything is registered, so there is
    // no observer object and the count is unchanged.
    EXPECT_EQ(subject.GetNotificationObserver(), nullptr);
    EXPECT_EQ(NSNotificationCenter::defaultCenter().registrationCount(), before);
}

} // namespace
