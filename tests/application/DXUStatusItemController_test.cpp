// The status menu over the fake engine on the manual clock: its items, the
// device choice in the engine settings, the check marks that validation
// gives, and the reactions to device and settings changes.

#include "application/DXUStatusItemController.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "platform/foundation/NSJSONValue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/application/DXUApplicationTest.h"

namespace {

// Drives a status item controller against a fake engine and a hand-advanced run loop, then reads
// back its menu, the settings it stored and the capture starts and stops it asked for. A test
// first prepares the devices, the selection and the ShouldBeActive default, then builds the
// controller with Make(), acts on it and runs the loop, since the reactions to engine changes wait
// there. The engine's capture hook writes into mCapture together with the number of saves so far,
// which lets one string prove the order of stopping, storing and starting.
class DXUStatusItemControllerTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        // The pipeline's start and stop, with the saves made before them.
        mEngine->mOnCapture = [this](const std::string& what) {
            // The save count dates the event: "stop after 0 saves" followed by "start after 1
            // saves" means the new choice was stored between the two.
            mCapture.push_back(what + " after " + std::to_string(mEngine->SavedSettings().size()) + " saves");
        };
    }

    // Availability is set before show(), so the menu is shown with it already known. Devices,
    // selection and defaults have to be in place before this call when a test wants them seen at
    // launch.
    DXUStatusItemControllerPtr Make(bool ndi)
    {
        DXUStatusItemControllerPtr controller = DXUStatusItemController::controller();
        controller->setNdiAvailable(ndi);
        controller->show();
        return controller;
    }
    void SetShouldBeActive(bool active) { NSUserDefaults::standardUserDefaults()->setBool(active, "ShouldBeActive"); }
    // Writes the settings without adding to SavedSettings(), so save counts in the tests still
    // begin at 0 after a selection made here.
    void Select(const std::string& path)
    {
        KTAVEngineSettings settings = mEngine->GetEngineSettings();
        settings.primarySource.sourceDeviceType = 11;
        settings.primarySource.sourceDevicePath = path;
        // The flags a capture start sets, already set: a start stores nothing.
        settings.enableVideoRendering = settings.enableAudioProcessing = settings.audioMute = true;
        mEngine->SetSettingsDirectly(settings);
    }

    // Titles of the status item's menu, separators as "-".
    static std::vector<std::string> Titles(const DXUStatusItemController& controller)
    {
        std::vector<std::string> titles;
        for (const NSMenuItemPtr& item : controller.statusItem()->menu()->itemArray())
            titles.push_back(item->isSeparatorItem() ? "-" : item->title());
        return titles;
    }
    // The titles that validation checks.
    static std::vector<std::string> Checked(DXUStatusItemController& controller)
    {
        std::vector<std::string> checked;
        for (const NSMenuItemPtr& item : controller.statusItemMenu()->itemArray()) {
            if (item->isSeparatorItem())
                continue;
            // Validation runs on the same items again when a test calls this twice. Clearing the
            // state first keeps a mark from an earlier call from counting as one given now.
            item->setState(NSControlStateValueOff);
            controller.validateUserInterfaceItem(*item);
            if (item->state() == NSControlStateValueOn)
                checked.push_back(item->title());
        }
        return checked;
    }
    static NSMenuItemPtr Item(const DXUStatusItemController& controller, const std::string& title)
    {
        for (const NSMenuItemPtr& item : controller.statusItemMenu()->itemArray())
            if (item->title() == title)
                return item;
        // ADD_FAILURE marks the test failed but lets it go on, so a blank item is returned for
        // callers that dereference the result at once.
        ADD_FAILURE() << "no item " << title;
        return std::make_shared<NSMenuItem>();
    }
    // Runs the loop after the choice, so the settings change has been handled on return. A test
    // that looks at the state in between calls changeCaptureDevice itself.
    void Choose(DXUStatusItemController& controller, const std::string& title)
    {
        controller.changeCaptureDevice(Item(controller, title));
        mLoop.RunPending();
    }
    KTAVSourceSelector LastSaved() const
    {
        const std::vector<KTAVEngineSettings> saved = mEngine->SavedSettings();
        EXPECT_FALSE(saved.empty());
        // The expectation above does not end the function, and back() on an empty vector is
        // undefined, hence the default selector.
        return saved.empty() ? KTAVSourceSelector() : saved.back().primarySource;
    }

    // Grows across a whole test. Tests clear it after their own startCapture, so that what remains
    // comes from the action under test.
    std::vector<std::string> mCapture;
};

// A device is present on purpose: its title must be absent from the menu, which shows that the
// missing runtime outranks the device list.
TEST_F(DXUStatusItemControllerTest, MenuOffersTheNDIDownloadWhateverDevicesExistWhileTheRuntimeIsMissing)
{
    mEngine->AddDevice("Osprey Pro", "usb-1");
    const DXUStatusItemControllerPtr controller = Make(false);
    EXPECT_EQ(Titles(*controller),
              (std::vector<std::string>{"Please install NDI Library…", "-", "Preferences…", "-", "Quit Pontaro"}));
    EXPECT_EQ(Item(*controller, "Please install NDI Library…")->action(), "downloadNDILibrary:");
    EXPECT_EQ(Item(*controller, "Preferences…")->action(), "showPreferences:");
    EXPECT_EQ(Item(*controller, "Quit Pontaro")->action(), "terminateInBackground:");
    EXPECT_EQ(controller->statusItem()->length(), 30.0);
    EXPECT_EQ(controller->statusItem()->highlightsBy(), 9);
}

TEST_F(DXUStatusItemControllerTest, WithoutDevicesTheFirstItemAsksForOneAndIsDisabled)
{
    const DXUStatusItemControllerPtr controller = Make(true);
    EXPECT_EQ(Titles(*controller),
              (std::vector<std::string>{"Please connect a capture device.", "-", "Preferences…", "-", "Quit Pontaro"}));
    const NSMenuItemPtr first = controller->statusItemMenu()->itemAtIndex(0);
    // The item has no action, and the application's validation refuses it, which is what greys it
    // out.
    EXPECT_TRUE(first->action().empty());
    EXPECT_FALSE(NSApplication::sharedApplication()->validateMenuItem(*first));
}

// Five devices go in and three come out: the one with an empty path and the one added with type 4
// are left out. Sorting compares character codes, so "A" (65) comes before "a" (97) and "b" (98),
// whatever the order of adding.
TEST_F(DXUStatusItemControllerTest, DevicesFollowDisabledSortedCaseSensitivelyWithoutThoseLackingAPath)
{
    mEngine->AddDevice("b", "usb-b");
    mEngine->AddDevice("A", "usb-A");
    mEngine->AddDevice("No path", "");
    mEngine->AddDevice("a", "usb-a");
    mEngine->AddDevice("Camera", "cam-1", 4);
    const DXUStatusItemControllerPtr controller = Make(true);
    EXPECT_EQ(Titles(*controller),
              (std::vector<std::string>{"Disabled", "A", "a", "b", "-", "Preferences…", "-", "Quit Pontaro"}));
    // The device path travels on the menu item as its represented object. The cast gives null for
    // an object of another type, so the assertion has to stop the test before the dereference.
    const auto* path = dynamic_cast<const NSJSONValue*>(Item(*controller, "a")->representedObject().get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->value(), "usb-a");
    EXPECT_EQ(Item(*controller, "Disabled")->representedObject(), nullptr);
}

TEST_F(DXUStatusItemControllerTest, ChoosingADeviceStoresItAndMovesTheCheckMarkOnceTheEngineTells)
{
    // Starts from false so that the true read after the choice can only come from the choice
    // itself.
    SetShouldBeActive(false);
    mEngine->AddDevice("b", "usb-b");
    mEngine->AddDevice("A", "usb-A");
    const DXUStatusItemControllerPtr controller = Make(true);
    EXPECT_EQ(Checked(*controller), std::vector<std::string>{"Disabled"});

    controller->changeCaptureDevice(Item(*controller, "A"));
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("ShouldBeActive"));
    EXPECT_EQ(LastSaved().sourceDeviceType, 11);
    EXPECT_EQ(LastSaved().sourceUsageType, 1);
    EXPECT_EQ(LastSaved().sourceDevicePath, "usb-A");
    // The cached choice follows only when the settings change is handled.
    EXPECT_EQ(Checked(*controller), std::vector<std::string>{});
    // Until here the store has happened but its notification is still queued; running the loop
    // delivers it, and path, name and check mark then move together.
    mLoop.RunPending();
    EXPECT_EQ(controller->selectedCaptureDevicePath(), "usb-A");
    EXPECT_EQ(controller->selectedCaptureDeviceName(), "A");
    EXPECT_EQ(Checked(*controller), std::vector<std::string>{"A"});
}

TEST_F(DXUStatusItemControllerTest, APathThatVanishedStoresTheStartingSelector)
{
    mEngine->AddDevice("A", "usb-A");
    Select("usb-A");
    const DXUStatusItemControllerPtr controller = Make(true);
    // No menu item carries this path, so the method behind the menu action is called directly.
    // Neither the unknown path nor the earlier "usb-A" may survive in what is stored.
    controller->_changeCaptureDevice(std::string("usb-gone"));
    EXPECT_EQ(LastSaved().sourceDeviceType, 1);
    EXPECT_EQ(LastSaved().sourceUsageType, 1);
    EXPECT_EQ(LastSaved().sourceDevicePath, "");
}

// Changing device has to stop the old capture before the store and start after it, so the pipeline
// never runs across a change of source. The counts begin at 0 because neither Select() nor the
// first start saves anything.
TEST_F(DXUStatusItemControllerTest, DisabledStopsCaptureAndAnotherDeviceRestartsItAroundTheStore)
{
    SetShouldBeActive(true);
    mEngine->AddDevice("A", "usb-A");
    mEngine->AddDevice("B", "usb-B");
    Select("usb-A");
    const DXUStatusItemControllerPtr controller = Make(true);
    controller->startCapture(nullptr);
    mCapture.clear();

    Choose(*controller, "B");
    EXPECT_EQ(mCapture, (std::vector<std::string>{"stop after 0 saves", "start after 1 saves"}));
    EXPECT_EQ(Checked(*controller), std::vector<std::string>{"B"});

    mCapture.clear();
    Choose(*controller, "Disabled");
    // The one save counted is that of "B", so the stop comes before anything that choosing
    // "Disabled" stores.
    EXPECT_EQ(mCapture, std::vector<std::string>{"stop after 1 saves"});
    EXPECT_FALSE(controller->active());
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->boolForKey("ShouldBeActive"));
    EXPECT_EQ(Checked(*controller), std::vector<std::string>{"Disabled"});
}

TEST_F(DXUStatusItemControllerTest, UnpluggingTheCapturingDeviceChoosesTheNextAndRestartsASecondLater)
{
    SetShouldBeActive(true);
    mEngine->AddDevice("A", "usb-A");
    mEngine->AddDevice("B", "usb-B");
    Select("usb-A");
    const DXUStatusItemControllerPtr controller = Make(true);
    controller->startCapture(nullptr);
    mCapture.clear();

    // Removing the device alters the engine's list, while the separate tell is what notifies the
    // controller.
    mEngine->RemoveDevice("usb-A");
    mEngine->TellDeviceChange(false);
    mLoop.RunPending();
    EXPECT_EQ(mCapture, std::vector<std::string>{"stop after 0 saves"});
    EXPECT_EQ(LastSaved().sourceDevicePath, "usb-B");
    EXPECT_EQ(controller->selectedCaptureDevicePath(), "usb-B");
    EXPECT_EQ(Titles(*controller),
              (std::vector<std::string>{"Disabled", "B", "-", "Preferences…", "-", "Quit Pontaro"}));

    // Brackets the one-second delay: at 990 ms capture is still off, at 1010 ms it is on. The new
    // device is already stored and shown in the menu during the wait.
    mLoop.AdvanceMilliseconds(990);
    EXPECT_FALSE(controller->active());
    mLoop.AdvanceMilliseconds(20);
    EXPECT_TRUE(controller->active());
}

TEST_F(DXUStatusItemControllerTest, OnlyColourRangeOrAudioInputChangesResetTheNDISender)
{
    SetShouldBeActive(true);
    mEngine->AddDevice("A", "usb-A");
    Select("usb-A");
    const DXUStatusItemControllerPtr controller = Make(true);
    // A pipeline with its NDI sink runs.
    mEngine->InitPipeline(0, false, 0, 11);
    std::shared_ptr<DXUFakeNDISink> sink = mEngine->mNDISink;
    controller->setNdiSink(sink);

    // Starts from the current settings, so edits add up from call to call. It returns the sink's
    // running total of resets, not the resets of this one edit: the expected 0, 1, 1, 2 mean that
    // the second and fourth edits reset the sender.
    const auto change = [&](const std::function<void(KTAVEngineSourceSettings&)>& edit) {
        KTAVEngineSettings settings = mEngine->GetEngineSettings();
        KTAVEngineSourceSettings source = settings.GetSourceSettings("usb-A");
        edit(source);
        settings.SetSourceSettings("usb-A", source);
        mEngine->SetEngineSettings(settings, true, true);
        mLoop.RunPending();
        return sink->mResets;
    };
    EXPECT_EQ(change([](KTAVEngineSourceSettings& s) { s.mAudioInputVolumeHDMI = 140; }), 0);
    EXPECT_EQ(change([](KTAVEngineSourceSettings& s) { s.mVideoColorRange = 1; }), 1);
    EXPECT_TRUE(sink->GetBoolProperty(kKTAVPropCorvaneShouldReset));
    // The sink clears the flag once its sender is new.
    sink->mShouldReset = false;
    EXPECT_EQ(change([](KTAVEngineSourceSettings& s) { s.mAudioInputVolumeLineIn = 100; }), 1);
    EXPECT_EQ(change([](KTAVEngineSourceSettings& s) { s.mAudioInput = 2; }), 2);
    EXPECT_EQ(controller->currentDeviceSourceSettings().mAudioInput, 2);
}

TEST_F(DXUStatusItemControllerTest, QuittingRemovesTheStatusItemBeforeTheApplicationTerminates)
{
    const DXUStatusItemControllerPtr controller = Make(true);
    ASSERT_EQ(NSStatusBar::systemStatusBar().statusItems().size(), 1u);
    // The status item goes away within this call, but termination is left to the run loop, so the
    // application is still alive until the loop runs.
    controller->terminateInBackground(nullptr);
    EXPECT_TRUE(NSStatusBar::systemStatusBar().statusItems().empty());
    EXPECT_EQ(controller->statusItem(), nullptr);
    EXPECT_EQ(controller->statusItemMenu(), nullptr);
    EXPECT_FALSE(NSApplication::sharedApplication()->isTerminated());
    mLoop.RunPending();
    EXPECT_TRUE(NSApplication::sharedApplication()->isTerminated());
}

TEST_F(DXUStatusItemControllerTest, LaunchDecisionASecondAfterStart)
{
    // A null stored path means that no save at all is expected, not a save with an empty path.
    struct Case {
        const char* name;
        bool ndi;
        bool selected;
        bool obsRunning;
        bool started;
        const char* stored;
    };
    const Case cases[] = {
        {"no selection: the first device is stored, capture waits", true, false, true, false, "usb-A"},
        {"selection and OBS running: capture starts", true, true, true, true, nullptr},
        {"OBS not running: the placeholder stays", true, true, false, false, nullptr},
        {"no NDI runtime: nothing is stored", false, false, true, false, nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the fixture set up for the previous round and builds a new one, so saves, clock and
        // selection do not carry over. The framework's own SetUp and TearDown enclose the loop,
        // which keeps the calls paired. mCapture is cleared by hand because SetUp leaves it alone,
        // and the folder name must change before SetUp runs.
        TearDown();
        mCapture.clear();
        mProcFolder = "proc" + std::to_string(++index);
        SetUp();
        SetShouldBeActive(true);
        mEngine->AddDevice("A", "usb-A");
        if (c.selected)
            Select("usb-A");
        if (c.obsRunning)
            RunOBS(4242);
        const DXUStatusItemControllerPtr controller = Make(c.ndi);
        // The decision is due at 1000 ms: at 990 ms nothing is stored and no placeholder is
        // wanted, at 1010 ms exactly one of capture and placeholder is active.
        mLoop.AdvanceMilliseconds(990);
        EXPECT_TRUE(mEngine->SavedSettings().empty());
        EXPECT_FALSE(controller->noDeviceSourceActive());
        mLoop.AdvanceMilliseconds(20);
        EXPECT_EQ(controller->active(), c.started);
        EXPECT_EQ(controller->noDeviceSourceActive(), !c.started);
        if (c.stored) {
            EXPECT_EQ(LastSaved().sourceDevicePath, c.stored);
        } else {
            EXPECT_TRUE(mEngine->SavedSettings().empty());
        }
    }
}

TEST_F(DXUStatusItemControllerTest, WithoutShouldBeActiveThePlaceholderIsWantedAtOnce)
{
    SetShouldBeActive(false);
    const DXUStatusItemControllerPtr controller = Make(true);
    // The clock has not been advanced: with nothing to start, the placeholder does not wait for
    // the second that the launch decision takes.
    EXPECT_TRUE(controller->noDeviceSourceActive());
    ASSERT_TRUE(controller->watchDog());
    EXPECT_TRUE(controller->watchDog()->isValid());
}

// The registrations end with the controller; a launch decision still due
// holds it until the decision has run.
TEST_F(DXUStatusItemControllerTest, RegistrationsFollowTheManagerAndEndWithTheController)
{
    struct Case {
        bool handler;
        bool launchDecisionDue;
        size_t observers;
    };
    mEngine->AddDevice("A", "usb-A");
    // The cases share one engine and its list of saves. The one with a decision due stores a
    // device, so it has to stay last, or the later cases would no longer find the list empty.
    for (const Case c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.handler << c.launchDecisionDue);
        mEngine->mHasDeviceChangeHandler = c.handler;
        SetShouldBeActive(c.launchDecisionDue);
        DXUStatusItemControllerPtr controller = Make(true);
        const std::weak_ptr<DXUStatusItemController> weak = controller;
        // Without a device change handler no device observer is registered, while the settings
        // listener is there in all three cases.
        EXPECT_EQ(mEngine->DeviceObserverCount(), c.observers);
        EXPECT_EQ(mEngine->SettingsListenerCount(), 1u);
        controller.reset();
        // Dropping the last handle here destroys the controller at once unless the decision is
        // pending; in that case it and its listener last until the clock reaches 1000 ms.
        EXPECT_EQ(weak.expired(), !c.launchDecisionDue);
        EXPECT_EQ(mEngine->SettingsListenerCount(), c.launchDecisionDue ? 1u : 0u);
        mLoop.AdvanceMilliseconds(1000);
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(mEngine->DeviceObserverCount(), 0u);
        EXPECT_EQ(mEngine->SettingsListenerCount(), 0u);
        // The decision ran: the selection was empty, the first device is stored.
        EXPECT_EQ(mEngine->SavedSettings().empty(), !c.launchDecisionDue);
    }
}

} // namespace
