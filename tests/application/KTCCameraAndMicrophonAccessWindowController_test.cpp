/*
 * Checks the window that asks for camera and microphone access, from its derived properties up to
 * the modal check that decides whether the application goes on. Two statuses and two request flags
 * are the input; images and button states follow from them and are told to observers. Permissions
 * come from a testing layer that can hold a request until the test answers it. Such an answer,
 * like the clicks of the modal test, takes effect through the main queue, so a test must run the
 * loop before it looks at the result.
 */
#include "application/KTCCameraAndMicrophonAccessWindowController.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/dispatch/Dispatch.h"
#include "tests/support/CTestSavedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Controller = KTCCameraAndMicrophonAccessWindowController;
using ControllerPtr = KTCCameraAndMicrophonAccessWindowControllerPtr;

class AccessWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", (std::string(PONTARO_SOURCE_DIR) + "/application/Resources").c_str(),
               1);
    }
    void TearDown() override
    {
        // Work a test left on the main queue runs now, not in the next test.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        // The permissions belong to the process, so what one test sets would otherwise reach the
        // next.
        AVFoundationTestingReset();
    }

    // Searches depth first, beginning with the view itself, and returns the first button whose
    // title matches exactly, or null if there is none.
    static std::shared_ptr<NSButton> FindButton(const NSViewPtr& view, const std::string& title)
    {
        if (!view)
            return nullptr;
        if (auto button = std::dynamic_pointer_cast<NSButton>(view); button && button->title() == title)
            return button;
        for (const NSViewPtr& subview : view->subviews())
            if (auto found = FindButton(subview, title))
                return found;
        return nullptr;
    }

    // A click on a button of the window; a missing button ends the modal
    // run, so that a failing test cannot hang.
    static void Click(const NSWindowPtr& window, const std::string& title)
    {
        std::shared_ptr<NSButton> button = FindButton(window->contentView(), title);
        // performClick() reports whether the click was taken, so a button that is present but
        // cannot be clicked counts as a failure too.
        if (!button || !button->performClick()) {
            ADD_FAILURE() << "cannot click " << title;
            NSApplication::sharedApplication()->abortModal();
        }
    }

    CTestSavedEnvironment mSaved{"PONTARO_MAIN_BUNDLE_RESOURCES"};
};

// The first four fields are set on the controller, the others are what must follow from them. A
// status other than 0 counts as decided. Finishing needs both decided, and quitting is hidden in
// just those cases; quitting is enabled while neither request runs.
struct DerivedCase {
    // Raw status numbers as in AVFoundation: 0 not determined, 1 restricted, 2 denied, 3
    // authorised. The cases also use 5, which is none of these: it counts as decided but has no
    // image.
    int64_t camera;
    int64_t microphone;
    bool requestingCamera;
    bool requestingMicrophone;
    bool cameraDecided;
    bool microphoneDecided;
    // The image's name, or JSON null where no image is expected.
    nlohmann::json cameraImage;
    nlohmann::json microphoneImage;
    bool finishEnabled;
    bool quitHidden;
    bool quitEnabled;
};

TEST_F(AccessWindowTest, DerivedPropertiesFollowTheStatusesAndRequests)
{
    const nlohmann::json none;
    const std::vector<DerivedCase> cases = {
        {0, 0, false, false, false, false, "Unknown", "Unknown", false, false, true},
        {1, 3, false, false, true, true, "Deny", "Accept", true, true, true},
        {2, 0, false, true, true, false, "Deny", "Unknown", false, false, false},
        {3, 3, true, false, true, true, "Accept", "Accept", true, true, false},
        {0, 2, true, true, false, true, "Unknown", "Deny", false, false, false},
        {5, 3, false, false, true, true, none, "Accept", true, true, true},
        {0, 5, false, false, false, true, "Unknown", none, false, false, true},
    };
    // One controller serves all the cases. Each case sets all four inputs, so nothing is carried
    // over from the one before.
    auto controller = std::make_shared<Controller>();
    for (const DerivedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.camera << "/" << c.microphone << " requests " << c.requestingCamera
                                        << c.requestingMicrophone);
        // Set by key and read by key, the way bindings in a window reach the properties.
        controller->setValueForKey(c.camera, "cameraAuthorisationStatus");
        controller->setValueForKey(c.microphone, "microphoneAuthorisationStatus");
        controller->setValueForKey(c.requestingCamera, "requestingCameraAuthorisation");
        controller->setValueForKey(c.requestingMicrophone, "requestingMicrophoneAuthorisation");
        EXPECT_EQ(controller->valueForKey("cameraAccessDecided"), c.cameraDecided);
        EXPECT_EQ(controller->valueForKey("microphoneAccessDecided"), c.microphoneDecided);
        EXPECT_EQ(controller->valueForKey("cameraAccessStatusImage"), c.cameraImage);
        EXPECT_EQ(controller->valueForKey("microphoneAccessStatusImage"), c.microphoneImage);
        EXPECT_EQ(controller->valueForKey("finishEnabled"), c.finishEnabled);
        // The same in all the cases: the finish button may be disabled but is not hidden.
        EXPECT_EQ(controller->valueForKey("finishHidden"), false);
        EXPECT_EQ(controller->valueForKey("quitHidden"), c.quitHidden);
        EXPECT_EQ(controller->valueForKey("quitEnabled"), c.quitEnabled);
        // The typed getter has to agree with the value read by key: a null pointer where that is
        // null.
        EXPECT_EQ(controller->cameraAccessStatusImage() != nullptr, !c.cameraImage.is_null());
    }
}

// Records the key paths it is told about.
class Listener : public NSObject {
public:
    std::vector<std::string> heard;
    void observeValueForKeyPath(const std::string& keyPath, NSObject*, const nlohmann::json&, const void*) override
    {
        heard.push_back(keyPath);
    }
};

TEST_F(AccessWindowTest, DerivedPropertiesTellTheirObserversWhenWhatTheyDependOnChanges)
{
    auto controller = std::make_shared<Controller>();
    auto listener = std::make_shared<Listener>();
    for (const char* key : {"finishEnabled", "quitHidden", "quitEnabled", "cameraAccessStatusImage"})
        controller->addObserver(listener, key, 0, nullptr);
    controller->setCameraAuthorisationStatus(3);
    // In the order of registration, without "quitEnabled": that one depends on the request flags
    // and not on the statuses.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"finishEnabled", "quitHidden", "cameraAccessStatusImage"}));
    listener->heard.clear();
    controller->setRequestingMicrophoneAuthorisation(true);
    // The reverse case: a request flag changes whether quitting is enabled and leaves the other
    // three untold.
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"quitEnabled"}));
    for (const char* key : {"finishEnabled", "quitHidden", "quitEnabled", "cameraAccessStatusImage"})
        controller->removeObserver(listener.get(), key);
}

TEST_F(AccessWindowTest, TheWindowLoadsDarkWithTheStatusesReadFromThePlatform)
{
    AVFoundationTestingSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusNotDetermined);
    AVFoundationTestingSetAuthorizationStatus(AVMediaTypeAudio, AVAuthorizationStatusDenied);
    auto controller = std::make_shared<Controller>();
    // Loading the window is what reads the statuses from the platform; a controller whose window
    // was never asked for still has both at not determined.
    NSWindowPtr window = controller->window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->appearance());
    EXPECT_EQ(window->appearance()->name(), NSAppearanceNameDarkAqua);
    EXPECT_EQ(controller->cameraAuthorisationStatus(), AVAuthorizationStatusNotDetermined);
    EXPECT_EQ(controller->microphoneAuthorisationStatus(), AVAuthorizationStatusDenied);
    EXPECT_EQ(controller->cameraAccessStatusImage()->name(), "Unknown");
}

TEST_F(AccessWindowTest, GrantingADecidedPermissionAsksNothingAndChangesNothing)
{
    AVFoundationTestingSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusDenied);
    // A request made by mistake would stay pending and show in the count below.
    AVFoundationTestingHoldAccessRequests(true);
    auto controller = std::make_shared<Controller>();
    controller->grantCameraAccess(nullptr);
    EXPECT_EQ(AVFoundationTestingPendingAccessRequests(AVMediaTypeVideo), 0u);
    EXPECT_FALSE(controller->requestingCameraAuthorisation());
    // The platform says denied, yet the controller keeps its starting value: the window was not
    // loaded, and granting a decided permission does not read the status.
    EXPECT_EQ(controller->cameraAuthorisationStatus(), AVAuthorizationStatusNotDetermined);
}

TEST_F(AccessWindowTest, TheGrantButtonAsksAndTheAnswerLandsThroughTheMainQueue)
{
    AVFoundationTestingSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusNotDetermined);
    AVFoundationTestingSetAuthorizationStatus(AVMediaTypeAudio, AVAuthorizationStatusNotDetermined);
    AVFoundationTestingHoldAccessRequests(true);
    auto controller = std::make_shared<Controller>();
    NSWindowPtr window = controller->window();
    std::shared_ptr<NSButton> grant = FindButton(window->contentView(), "Grant Camera Access");
    ASSERT_TRUE(grant);
    // Clicked through the button instead of calling the method, so that the button's connection to
    // the controller is tested as well.
    ASSERT_TRUE(grant->performClick());
    EXPECT_TRUE(controller->requestingCameraAuthorisation());
    // Quitting is blocked while a request is open.
    EXPECT_FALSE(controller->quitEnabled());
    EXPECT_EQ(AVFoundationTestingPendingAccessRequests(AVMediaTypeVideo), 1u);

    // The status is read anew when the answer lands; the answer itself is
    // not used.
    ASSERT_TRUE(AVFoundationTestingAnswerAccessRequest(AVMediaTypeVideo, AVAuthorizationStatusAuthorized, false));
    // The answer has been given, but its handling still waits on the main queue, so the request
    // counts as running.
    EXPECT_TRUE(controller->requestingCameraAuthorisation());
    // Zero seconds: handles what is ready and returns without waiting.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    EXPECT_FALSE(controller->requestingCameraAuthorisation());
    EXPECT_EQ(controller->cameraAuthorisationStatus(), AVAuthorizationStatusAuthorized);
    EXPECT_TRUE(controller->quitEnabled());
    // The camera is decided but the microphone is not, and finishing needs both.
    EXPECT_FALSE(controller->finishEnabled());

    controller->grantMicrophoneAccess(nullptr);
    ASSERT_TRUE(AVFoundationTestingAnswerAccessRequest(AVMediaTypeAudio, AVAuthorizationStatusDenied, false));
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
    // Denied is a decision too, so the user can go on without the microphone.
    EXPECT_TRUE(controller->finishEnabled());
    EXPECT_TRUE(controller->quitHidden());
    EXPECT_EQ(controller->microphoneAccessStatusImage()->name(), "Deny");
}

// One way to end the modal run and the answer that showHardwareAccessCheck() must give for it.
struct ModalCase {
    const char* name;
    // Run on the main queue while the check's window is modal.
    std::function<void(Controller& controller, const NSWindowPtr& window)> end;
    bool expected;
};

TEST_F(AccessWindowTest, TheCheckAnswersYesOnlyForContinue)
{
    const std::vector<ModalCase> cases = {
        {"Continue button", [](Controller&, const NSWindowPtr& w) { Click(w, "Continue"); }, true},
        {"Quit button", [](Controller&, const NSWindowPtr& w) { Click(w, "Quit"); }, false},
        {"finish:", [](Controller& c, const NSWindowPtr&) { c.finish(nullptr); }, true},
        {"cancel:", [](Controller& c, const NSWindowPtr&) { c.cancel(nullptr); }, false},
        {"stop code", [](Controller&, const NSWindowPtr&) { NSApplication::sharedApplication()->stopModal(); }, false},
        {"continue code",
         [](Controller&, const NSWindowPtr&) {
             // The response code alone decides: stopping with this code counts as yes even though
             // no button was pressed, while a plain stopModal() above counts as no.
             NSApplication::sharedApplication()->stopModalWithCode(NSModalResponseContinue);
         },
         true},
    };
    for (const ModalCase& c : cases) {
        NSWindowPtr shown;
        // Queued before the check starts, because showHardwareAccessCheck() does not return until
        // its modal run ends; that run serves the main queue and so reaches this block. The
        // captures by reference hold because the block runs before that call returns.
        dispatch_async(dispatch_get_main_queue(), [&] {
            shown = NSApplication::sharedApplication()->modalWindow();
            // The check makes its own controller, so the test gets at it through the window that
            // is modal.
            auto controller = shown ? std::dynamic_pointer_cast<Controller>(shown->windowController()) : nullptr;
            if (!controller) {
                ADD_FAILURE() << "no access window runs modally";
                // Without this the modal run would go on and the test would hang.
                NSApplication::sharedApplication()->abortModal();
                return;
            }
            c.end(*controller, shown);
        });
        EXPECT_EQ(Controller::showHardwareAccessCheck(), c.expected) << c.name;
        // Still null if the block never ran or found no modal window; the next line needs the
        // window.
        ASSERT_TRUE(shown) << c.name;
        // Whatever ended the run, the check has to take its window off the screen.
        EXPECT_FALSE(shown->isVisible()) << c.name;
    }
}

} // namespace
