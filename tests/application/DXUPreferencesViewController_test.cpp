/*
 * Drives the preferences view controller against a fake engine and checks both directions of its
 * traffic. A test puts devices and settings into the engine, opens the controller so that it reads
 * them, then changes a value by setter or by key and reads the engine's settings back. Notices
 * from the engine are posted to the main loop, so a test has to run the loop before it looks for
 * their effect. The format names and the decibel text are plain functions of their input and are
 * tested without the fixture.
 */
#include "application/DXUAudioGainValueTransformer.h"
#include "application/DXUPreferencesViewController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaultsController.h"
#include "tests/application/DXUApplicationTest.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class DXUPreferencesViewControllerTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        // The controller registers its device observer only with an initialised manager, so this
        // has to be set before Open(). The test of going away clears it to show the other case.
        mEngine->mInitialized = true;
    }

    // The controller with its view loaded.
    DXUPreferencesViewControllerPtr Open()
    {
        DXUPreferencesViewControllerPtr controller = DXUPreferencesViewController::viewController();
        // The call to view() is what loads the view. The outlets and the selected device are read
        // after it, so tests put their engine state in place before Open().
        EXPECT_TRUE(controller->view());
        return controller;
    }

    // Reads the titles in menu order from the live button. The weak outlet is locked and used
    // without a check, so the controller must come from Open() and still be held by the caller.
    std::vector<std::string> PopUpTitles(const DXUPreferencesViewController& controller)
    {
        std::vector<std::string> titles;
        for (const NSMenuItemPtr& item : controller.devicesPopUpButton.lock()->menu()->itemArray())
            titles.push_back(item->title());
        return titles;
    }

    // Asks the engine, not the controller, so a check on it proves that a change was really stored
    // and not merely shown.
    KTAVEngineSourceSettings Stored(const std::string& path) { return mEngine->GetEngineSettings().GetSourceSettings(path); }
};

// The rate is a double so that a row can hold 30.5 or a NaN as well as whole rates.
struct FormatCase {
    int32_t width;
    int32_t height;
    double fps;
    const char* name;
};

TEST(DXUPreferencesFormatName, FollowsResolutionFamilyAndRate)
{
    // Both sides must reach 1920 and 1080 for the 1080p family: 1919x1080 and 1920x1079 each fall
    // to 720p, as does a negative width. A rate up to 30 gives p30, so 25 does too, while 30.5
    // gives p60. NaN compares false with everything and lands on p60, which pins the direction of
    // the comparison.
    const FormatCase cases[] = {
        {1280, 720, 30.0, "720p30"},   {1920, 1080, 30.0, "1080p30"}, {1920, 1080, 30.5, "1080p60"},
        {1919, 1080, 60.0, "720p60"},  {1920, 1079, 25.0, "720p30"},  {3840, 2160, 25.0, "1080p30"},
        {-1, 1080, 60.0, "720p60"},    {1920, 1080, std::numeric_limits<double>::quiet_NaN(), "1080p60"},
    };
    for (const FormatCase& entry : cases)
        EXPECT_EQ(DXUPreferencesViewController::FormatNameForSettings(entry.width, entry.height, entry.fps), entry.name)
            << entry.width << "x" << entry.height << "@" << entry.fps;
}

TEST(DXUPreferencesFormatName, TheTablesHoldTheirEntriesInOrder)
{
    const nlohmann::json& formats = DXUPreferencesViewController::CorvaneFormatTable();
    ASSERT_EQ(formats.size(), 4u);
    EXPECT_EQ(formats[0]["name"], "720p30");
    EXPECT_EQ(formats[3]["name"], "1080p60");
    // The value is the object that a chosen name is turned into: width, height and rate. JSON
    // objects compare by key, so the order of the three keys here does not matter, unlike the
    // order of the array's entries.
    EXPECT_EQ(formats[3]["value"], nlohmann::json({{"width", 1920}, {"height", 1080}, {"fps", 60}}));
    const nlohmann::json& inputs = DXUPreferencesViewController::SorrelRTAudioInputTable();
    // The values are the input numbers used by the gain tests below: 1 selects the HDMI volume and
    // 2 the line-in volume.
    EXPECT_EQ(inputs, nlohmann::json::parse(R"([{"name":"HDMI","value":1},{"name":"Analog Line-In","value":2}])"));
}

TEST(DXUAudioGainValueTransformerTest, NumbersBecomeDecibelTextAndAnythingElseNothing)
{
    DXUAudioGainValueTransformer transformer;
    EXPECT_FALSE(transformer.allowsReverseTransformation());
    EXPECT_EQ(transformer.transformedValue(-6), "-6 dB");
    EXPECT_EQ(transformer.transformedValue(12), "12 dB");
    EXPECT_EQ(transformer.transformedValue(-128), "-128 dB");
    // The fraction is cut off, not rounded: 3.7 gives 3, where rounding would give 4.
    EXPECT_EQ(transformer.transformedValue(3.7), "3 dB");
    // The type decides, not the content: a string of digits is still no number and gives empty
    // text, just as null does.
    EXPECT_EQ(transformer.transformedValue("12"), "");
    EXPECT_EQ(transformer.transformedValue(nullptr), "");
}

TEST_F(DXUPreferencesViewControllerTest, ShowsTheStoredFormatAndStoresAChosenOne)
{
    KTAVEngineSettings settings = mEngine->GetEngineSettings();
    settings.corvane.maxResolutionWidth = 1280;
    settings.corvane.maxResolutionHeight = 720;
    settings.corvane.maxFramerateFps = 30.0;
    // These two fields are no part of a format. They are set here so that the checks after the
    // change can show that storing a format leaves its neighbours alone.
    settings.corvane.enabled = true;
    settings.corvane.useGPUConversion = false;
    mEngine->SetSettingsDirectly(settings);

    DXUPreferencesViewControllerPtr controller = Open();
    EXPECT_EQ(controller->selectedCorvaneFormatValue(), "720p30");
    // Showing the stored format must not write it back. Settings put in directly are not counted
    // as saved, so the list is empty until the user changes something.
    EXPECT_TRUE(mEngine->SavedSettings().empty());

    // Setting by key has to take the same path as the setter used further down: the name is looked
    // up in the format table, and its three values are stored in a single save.
    controller->setValueForKey("1080p60", "selectedCorvaneFormatValue");
    KTAVCorvaneSettings stored = mEngine->GetEngineSettings().corvane;
    EXPECT_EQ(stored.maxResolutionWidth, 1920);
    EXPECT_EQ(stored.maxResolutionHeight, 1080);
    EXPECT_EQ(stored.maxFramerateFps, 60.0);
    EXPECT_TRUE(stored.enabled);
    EXPECT_FALSE(stored.useGPUConversion);
    ASSERT_EQ(mEngine->SavedSettings().size(), 1u);

    controller->setSelectedCorvaneFormatValue("720p30");
    EXPECT_EQ(controller->valueForKey("selectedCorvaneFormatValue"), "720p30");
    stored = mEngine->GetEngineSettings().corvane;
    EXPECT_EQ(stored.maxResolutionWidth, 1280);
    EXPECT_EQ(stored.maxResolutionHeight, 720);
    EXPECT_EQ(stored.maxFramerateFps, 30.0);

    // A name outside the table is ignored. The count stays at 2, one save for each of the two
    // valid choices above.
    controller->setSelectedCorvaneFormatValue("4K");
    EXPECT_EQ(mEngine->SavedSettings().size(), 2u);
    EXPECT_FALSE(controller->changingSettings());
}

TEST_F(DXUPreferencesViewControllerTest, ListsDevicesByTitleAndChoosesTheFirst)
{
    mEngine->AddDevice("b", "/dev/b");
    mEngine->AddDevice("A", "/dev/A");
    mEngine->AddDevice("a", "/dev/a");
    // A device without a path cannot be selected by path, so it is left out of the menu. The other
    // three appear by title, not in the order they were added.
    mEngine->AddDevice("no path", "");
    DXUPreferencesViewControllerPtr controller = Open();
    EXPECT_EQ(PopUpTitles(*controller), (std::vector<std::string>{"A", "a", "b"}));
    EXPECT_EQ(controller->captureDevicePath(), "/dev/A");
    EXPECT_EQ(controller->devicesPopUpButton.lock()->indexOfSelectedItem(), 0);
    EXPECT_TRUE(controller->devicesPopUpButton.lock()->isEnabled());

    // The user picks another; then it goes away and the first remaining is shown.
    controller->devicesPopUpButton.lock()->selectItemAtIndex(2);
    // The action is called by hand with the button as its sender. Index 2 in the sorted menu is
    // "b", so the path becomes /dev/b.
    controller->capturePopUpSelectionChanged(controller->devicesPopUpButton.lock());
    EXPECT_EQ(controller->captureDevicePath(), "/dev/b");
    mEngine->RemoveDevice("/dev/b");
    // The menu is rebuilt in answer to this notice, which waits on the main loop. Both the notice
    // and the run of pending work are needed before the new list can be checked.
    mEngine->TellDeviceChange(false);
    mLoop.RunPending();
    EXPECT_EQ(PopUpTitles(*controller), (std::vector<std::string>{"A", "a"}));
    EXPECT_EQ(controller->captureDevicePath(), "/dev/A");
}

TEST_F(DXUPreferencesViewControllerTest, WithoutDevicesThePopUpIsDisabledWithItsNotice)
{
    DXUPreferencesViewControllerPtr controller = Open();
    // The notice is an ordinary menu item, so the menu is not empty even though no device is
    // selected. Code that counts items must not take it for a device.
    EXPECT_EQ(PopUpTitles(*controller), (std::vector<std::string>{"No capture devices found"}));
    EXPECT_FALSE(controller->devicesPopUpButton.lock()->isEnabled());
    EXPECT_FALSE(controller->captureDevicePath());
    EXPECT_FALSE(controller->selectedDeviceView());
    EXPECT_TRUE(controller->deviceViewHeightConstraint->isActive());
}

TEST_F(DXUPreferencesViewControllerTest, TheCapturingDeviceIsShownFirst)
{
    mEngine->AddDevice("A", "/dev/A");
    mEngine->AddDevice("B", "/dev/B");
    // Set before Open(), since the first selection is made from it. Without a capturing source the
    // first title, "A", would be chosen, as in the test of the sorted list.
    mEngine->mCapturingSource = std::make_shared<DXUFakeCaptureSource>();
    mEngine->mCapturingSource->mDevicePath = "/dev/B";
    DXUPreferencesViewControllerPtr controller = Open();
    EXPECT_EQ(controller->captureDevicePath(), "/dev/B");
    EXPECT_EQ(controller->devicesPopUpButton.lock()->selectedItem()->title(), "B");
}

// The names are compared whole and with case: a lower-case spelling and a longer name such as
// "Calix S2" both get no device view.
TEST_F(DXUPreferencesViewControllerTest, OnlyTheCalixSNamesGetTheDeviceView)
{
    const std::pair<const char*, bool> names[] = {
        {"Lumicap CalixS", true},          {"Lumicap Calix S", true},   {"Velmora Lumicap Calix S", true},
        {"lumicap calix s", false},        {"Lumicap Calix S2", false}, {"Lumicap Calix", false},
    };
    for (const auto& [name, shown] : names) {
        // Each pass reuses the same path, so the device of the pass before is taken out first. The
        // menu then holds just the name under test, and a new controller selects it on loading.
        mEngine->RemoveDevice("/dev/x");
        mEngine->AddDevice(name, "/dev/x");
        DXUPreferencesViewControllerPtr controller = Open();
        const NSViewPtr host = controller->deviceHostView.lock();
        if (shown) {
            EXPECT_EQ(controller->selectedDeviceView(), controller->sorrelRTView) << name;
            // Asserted, not merely expected, because the next line indexes the list. The same
            // holds for the constraints below.
            ASSERT_EQ(host->subviews().size(), 1u);
            EXPECT_EQ(host->subviews()[0], controller->sorrelRTView);
            ASSERT_EQ(controller->selectedDeviceViewContraints().size(), 2u);
            // The two formats tie the device view to all four edges of its host with no gap, so
            // the host takes its size from the view. That is why the separate height constraint
            // has to be off here and on when the host is empty.
            EXPECT_EQ(controller->selectedDeviceViewContraints()[0]->format(), "H:|[view]|");
            EXPECT_EQ(controller->selectedDeviceViewContraints()[1]->format(), "V:|[view]|");
            EXPECT_FALSE(controller->deviceViewHeightConstraint->isActive());
        } else {
            EXPECT_FALSE(controller->selectedDeviceView()) << name;
            EXPECT_TRUE(host->subviews().empty());
            EXPECT_TRUE(controller->deviceViewHeightConstraint->isActive());
        }
    }
}

TEST_F(DXUPreferencesViewControllerTest, ADeviceWithoutSettingsShowsDefaultsAndItsFirstChangeAppendsAnEntry)
{
    mEngine->AddDevice("Lumicap Calix S", "/dev/calix");
    DXUPreferencesViewControllerPtr controller = Open();
    EXPECT_EQ(controller->selectedHDMIColorRange(), 0);
    EXPECT_EQ(controller->selectedSorrelRTAudioInput(), 1);
    EXPECT_EQ(controller->sorrelRTAudioGain(), 0);
    // Showing the defaults must not create an entry for the device; that waits for the first real
    // change.
    EXPECT_TRUE(mEngine->GetEngineSettings().sources.empty());

    controller->setValueForKey(2, "selectedHDMIColorRange");
    const std::vector<KTAVEngineSourceSettings> entries = mEngine->GetEngineSettings().sources;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mID, "/dev/calix");
    EXPECT_EQ(entries[0].mVideoColorRange, 2);
    EXPECT_EQ(entries[0].mEDIDMode, 2);
    // The new entry carries defaults for what was not changed. A volume of 128 is the stored form
    // of a gain of 0.
    EXPECT_EQ(entries[0].mAudioInputVolumeHDMI, 128);

    // An equal value stores nothing.
    const size_t saved = mEngine->SavedSettings().size();
    controller->setSelectedHDMIColorRange(2);
    // A gain of 0 equals what the new entry already holds as 128, so this is no change and must
    // not cause a save.
    controller->setSorrelRTAudioGain(0);
    EXPECT_EQ(mEngine->SavedSettings().size(), saved);
}

TEST_F(DXUPreferencesViewControllerTest, TheGainFollowsTheInputAndIsStoredAsGiven)
{
    mEngine->AddDevice("Lumicap Calix S", "/dev/calix");
    KTAVEngineSettings settings = mEngine->GetEngineSettings();
    KTAVEngineSourceSettings source;
    // Stored volumes are the gain plus 128: 140 reads as 12 dB and 120 as -8 dB. The input is left
    // at its default, HDMI, so -8 is what shows first.
    source.mAudioInputVolumeLineIn = 140;
    source.mAudioInputVolumeHDMI = 120;
    settings.SetSourceSettings("/dev/calix", source);
    mEngine->SetSettingsDirectly(settings);
    DXUPreferencesViewControllerPtr controller = Open();
    EXPECT_EQ(controller->sorrelRTAudioGain(), -8);

    // Choosing an input also reloads the gain from that input's own volume, here 140 - 128 = 12.
    // The gain set next goes to line-in as -6 + 128 = 122, and the HDMI volume stays at 120.
    controller->setValueForKey(2, "selectedSorrelRTAudioInput");
    EXPECT_EQ(controller->sorrelRTAudioGain(), 12);
    controller->setValueForKey(-6, "sorrelRTAudioGain");
    EXPECT_EQ(Stored("/dev/calix").mAudioInput, 2);
    EXPECT_EQ(Stored("/dev/calix").mAudioInputVolumeLineIn, 122);
    EXPECT_EQ(Stored("/dev/calix").mAudioInputVolumeHDMI, 120);

    // Beyond what the device takes too: the device keeps to its own range.
    const struct {
        int64_t input;
        int64_t gain;
        int64_t lineIn;
        int64_t hdmi;
    } gains[] = {
        {2, 100, 228, 120},
        {2, -500, -372, 120},
        {1, 100, -372, 228},
        {1, -200, -372, -72},
    };
    for (const auto& entry : gains) {
        // The input comes first, because the gain is stored into the volume of whichever input is
        // selected at that moment.
        controller->setSelectedSorrelRTAudioInput(entry.input);
        controller->setSorrelRTAudioGain(entry.gain);
        EXPECT_EQ(controller->sorrelRTAudioGain(), entry.gain);
        EXPECT_EQ(Stored("/dev/calix").mAudioInputVolumeLineIn, entry.lineIn) << entry.gain;
        EXPECT_EQ(Stored("/dev/calix").mAudioInputVolumeHDMI, entry.hdmi) << entry.gain;
    }
}

TEST_F(DXUPreferencesViewControllerTest, AnUnknownInputNeitherReadsNorWritesAVolume)
{
    mEngine->AddDevice("Lumicap Calix S", "/dev/calix");
    KTAVEngineSettings settings = mEngine->GetEngineSettings();
    KTAVEngineSourceSettings source;
    // An input of 3 belongs to neither volume. Line-in is given 100 so that it differs from the
    // default of 128 and a stray write to either field would show.
    source.mAudioInput = 3;
    source.mAudioInputVolumeLineIn = 100;
    settings.SetSourceSettings("/dev/calix", source);
    mEngine->SetSettingsDirectly(settings);
    DXUPreferencesViewControllerPtr controller = Open();
    EXPECT_EQ(controller->selectedSorrelRTAudioInput(), 3);
    // With no volume to read, the gain is null and not 0, so a caller must be ready for a value
    // that is no number.
    EXPECT_TRUE(controller->sorrelRTAudioGain().is_null());
    controller->setSorrelRTAudioGain(500);
    EXPECT_EQ(Stored("/dev/calix").mAudioInputVolumeLineIn, 100);
    EXPECT_EQ(Stored("/dev/calix").mAudioInputVolumeHDMI, 128);
    // The controller keeps the number it was given although no volume was stored, so here its gain
    // and the engine's settings no longer correspond.
    EXPECT_EQ(controller->sorrelRTAudioGain(), 500);
}

TEST_F(DXUPreferencesViewControllerTest, FollowsTheColourRangeChangedElsewhereOnTheMainQueue)
{
    mEngine->AddDevice("Lumicap Calix S", "/dev/calix");
    DXUPreferencesViewControllerPtr controller = Open();
    KTAVEngineSettings settings = mEngine->GetEngineSettings();
    KTAVEngineSourceSettings source = settings.GetSourceSettings("/dev/calix");
    source.mVideoColorRange = 1;
    // Changed in the same save as the colour range, so one notice carries both. Afterwards the
    // engine holds input 2 while the open controller still shows 1.
    source.mAudioInput = 2;
    settings.SetSourceSettings("/dev/calix", source);
    mEngine->SetEngineSettings(settings, true, false);
    // Told on the engine's side; nothing changes before the main queue runs.
    EXPECT_EQ(controller->selectedHDMIColorRange(), 0);
    mLoop.RunPending();
    EXPECT_EQ(controller->selectedHDMIColorRange(), 1);
    // Only the colour range is followed.
    EXPECT_EQ(controller->selectedSorrelRTAudioInput(), 1);
}

TEST_F(DXUPreferencesViewControllerTest, GoingAwayUnregistersBothAndLateCallbacksDoNothing)
{
    mEngine->AddDevice("A", "/dev/A");
    DXUPreferencesViewControllerPtr controller = Open();
    EXPECT_EQ(mEngine->DeviceObserverCount(), 1u);
    EXPECT_EQ(mEngine->SettingsListenerCount(), 1u);
    // A callback already posted finds the controller gone.
    mEngine->TellDeviceChange(false);
    // Drops the last strong reference with the notice still queued. Both registrations must end
    // here, and the queued callback must not keep the controller alive or touch it when the loop
    // runs.
    controller.reset();
    EXPECT_EQ(mEngine->DeviceObserverCount(), 0u);
    EXPECT_EQ(mEngine->SettingsListenerCount(), 0u);
    mLoop.RunPending();

    // Without an initialised manager no device observer is taken, and the
    // settings listener still goes.
    mEngine->mInitialized = false;
    controller = Open();
    EXPECT_EQ(mEngine->DeviceObserverCount(), 0u);
    EXPECT_EQ(mEngine->SettingsListenerCount(), 1u);
    controller.reset();
    EXPECT_EQ(mEngine->SettingsListenerCount(), 0u);
}

TEST_F(DXUPreferencesViewControllerTest, OptionsLiveInTheUserDefaults)
{
    DXUPreferencesViewControllerPtr controller = Open();
    const std::shared_ptr<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    // Records each key path it hears, so the test can tell which defaults were changed and how
    // often.
    struct Watcher : NSObject {
        std::vector<std::string> heard;
        void observeValueForKeyPath(const std::string& keyPath, NSObject*, const nlohmann::json&, const void*) override
        {
            heard.push_back(keyPath);
        }
    };
    auto watcher = std::make_shared<Watcher>();
    const auto defaultsController = NSUserDefaultsController::sharedUserDefaultsController();
    // The observed path is "values." and the name used in the defaults, which differs from the
    // controller's own key: launchAtLogin is kept as LaunchAtLogin.
    defaultsController->addObserver(watcher, "values.LaunchAtLogin", 0, nullptr);

    EXPECT_FALSE(controller->launchAtLogin());
    controller->setValueForKey(true, "launchAtLogin");
    EXPECT_TRUE(defaults->boolForKey("LaunchAtLogin"));
    EXPECT_EQ(watcher->heard, (std::vector<std::string>{"values.LaunchAtLogin"}));
    controller->setAutomaticallyRestartCapturing(true);
    controller->setAutomaticallyStartOBS(true);
    EXPECT_TRUE(defaults->boolForKey("RestartCapturingAtLaunch"));
    EXPECT_TRUE(defaults->boolForKey("StartOBSAfterCaptureStart"));
    EXPECT_TRUE(controller->valueForKey("automaticallyStartOBS").get<bool>());
    // Written past the controller on purpose: its getter must read the defaults afresh and not a
    // copy of its own.
    defaults->setBool(false, "StartOBSAfterCaptureStart");
    EXPECT_FALSE(controller->automaticallyStartOBS());
    // Still one entry, since the other two options live under keys that the watcher did not ask
    // for.
    EXPECT_EQ(watcher->heard.size(), 1u);
    // The defaults controller is shared, so the watcher is taken off before it goes out of scope
    // and later tests start without it.
    defaultsController->removeObserver(watcher.get(), "values.LaunchAtLogin");
}

TEST_F(DXUPreferencesViewControllerTest, TheVersionTextJoinsShortVersionAndBuild)
{
    // The unnamed controller lives until the end of the whole expression, long enough for the
    // value to be compared.
    EXPECT_EQ(Open()->valueForKey("versionString"), "2.1.0 (57)");
}

TEST_F(DXUPreferencesViewControllerTest, OBSRowsFollowTheInstallationWhenTheApplicationBecomesActive)
{
    // The plug-in is installed without OBS itself, which shows that the two rows are judged
    // separately: one red, one green.
    InstallPlugin();
    DXUPreferencesViewControllerPtr controller = Open();
    EXPECT_EQ(controller->valueForKey("obsAvailableImage"), "check-red");
    EXPECT_EQ(controller->valueForKey("obsAvailableTextColor"), "secondaryLabelColor");
    EXPECT_EQ(controller->valueForKey("obsAvailableVersion"), "OBS");
    EXPECT_EQ(controller->valueForKey("obsPluginAvailableImage"), "check-green");
    EXPECT_EQ(controller->valueForKey("obsPluginAvailableTextColor"), "labelColor");

    InstallOBS();
    EXPECT_FALSE(controller->obsAvailable());
    // The controller keeps its earlier answer until this notification arrives. The observer runs
    // within the post, so the row is new on the next line without running the loop.
    NSNotificationCenter::defaultCenter().postNotificationName(NSApplicationDidBecomeActiveNotification, nullptr);
    EXPECT_TRUE(controller->obsAvailable());
    EXPECT_EQ(controller->valueForKey("obsAvailableImage"), "check-green");
    // The version of OBS Studio is not known here.
    EXPECT_EQ(controller->valueForKey("obsAvailableVersion"), "OBS");

    controller->launchOBS(nullptr);
    ASSERT_EQ(mSpawned.size(), 1u);
    EXPECT_EQ(mSpawned[0], (std::vector<std::string>{mHome.Path("bin/obs")}));
    controller.reset();
    // The notification centre is shared by the process, so a registration left behind would
    // outlast the controller. The count covers every registration, not just this controller's.
    EXPECT_EQ(NSNotificationCenter::defaultCenter().registrationCount(), 0u);
}

TEST_F(DXUPreferencesViewControllerTest, HelpLinksOpenOnlyOnceTheirServerIsSet)
{
    DXUPreferencesViewControllerPtr controller = Open();
    controller->downloadOBS(nullptr);
    controller->downloadNDIPlugin(nullptr);
    EXPECT_TRUE(mOpened.empty());
    // OBS is not installed in this test, so there is no program path to start and nothing is
    // spawned.
    controller->launchOBS(nullptr);
    EXPECT_TRUE(mSpawned.empty());

    NSUserDefaults::standardUserDefaults()->setObject("https://help.example/", "HelpBaseURL");
    // Called by selector name, as a button would call it: the colon stands for the one argument,
    // the sender. The base address is read from the defaults at the time of the call, so the open
    // controller picks up the new value.
    controller->performSelector("downloadOBS:", {nullptr});
    controller->performSelector("downloadNDIPlugin:", {nullptr});
    ASSERT_EQ(mOpened.size(), 2u);
    EXPECT_EQ(mOpened[0].first, "https://help.example/l/pontaro_help_download_obs");
    EXPECT_EQ(mOpened[1].first, "https://help.example/l/pontaro_help_download_obs_ndi_plugin");

    // Only web addresses are opened.
    NSUserDefaults::standardUserDefaults()->setObject("file:///etc", "HelpBaseURL");
    // The same controller now finds a base with a file scheme and opens nothing, so the count
    // stays at the two pages from before.
    controller->downloadOBS(nullptr);
    EXPECT_EQ(mOpened.size(), 2u);
}

} // namespace
