// Start-up and the delegate over the fake engine: the class initialiser,
// the launch with its OBS warning and NDI check, the preferences window,
// the routing and validation of the status menu's actions, the NDI download
// and termination.

#include "application/AppDelegate.h"
#include "application/DXUMenuSnapshot.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/application/DXUApplicationTest.h"

#include <unistd.h>

namespace {

// Runs the delegate over the fake engine and notes in mSeams, in the order of the calls, when
// capture stops and when the usage ping, login item and updater hooks are called. The three hooks
// are replaced, so tests see that and when the delegate calls them without the work behind them
// being done.
class AppDelegateTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        // Cleared by hand because the OBS warning test calls TearDown and SetUp again on the same
        // fixture object, and marks of one case would otherwise reach the next.
        mSeams.clear();
        mEngine->mNDIResult = KTAVResult(KTAVResult::Ok);
        DXUApplicationSeams& seams = DXUApplicationSeams::Shared();
        // The pipeline stops with capture.
        mEngine->mOnCapture = [this](const std::string& what) {
            if (what != "stop")
                return;
            // The terminating flag is read at the very moment of the stop, so the mark tells which
            // of the two came first. mDelegate is still null while Launch is running, hence the
            // check; a stop in that time is noted without the mark.
            const bool terminating = mDelegate && mDelegate->statusItemController()->terminating();
            mSeams.push_back(std::string("stop") + (terminating ? " terminating" : ""));
        };
        seams.runUsagePing = [this] { mSeams.push_back("ping"); };
        seams.updateLoginItem = [this] { mSeams.push_back("login item"); };
        seams.setUpUpdater = [this] { mSeams.push_back("updater"); };
    }
    void TearDown() override
    {
        // The timer is stopped before the delegate is let go, so that it cannot fire into a
        // controller that is being taken down. The delegate in turn goes before the base fixture
        // takes down what it was running on.
        if (mDelegate && mDelegate->trackingTimer())
            mDelegate->trackingTimer()->invalidate();
        mDelegate.reset();
        DXUApplicationTest::TearDown();
    }

    // The class initialiser, then a delegate that the application holds and
    // tells that launching finished.
    void Launch()
    {
        // The initialiser goes first: it brings up the engine and registers the defaults that the
        // launch then reads.
        AppDelegate::initialize();
        mDelegate = LaunchedDelegate();
    }
    // No target is given, so the application has to find a handler itself, as for a menu item
    // without a target. The result tells whether one was found, which makes the tests cover the
    // routing and not just the method at its end.
    bool Send(const SEL& action)
    {
        return NSApplication::sharedApplication()->sendAction(action, nullptr, nullptr);
    }

    std::shared_ptr<AppDelegate> mDelegate;
    std::vector<std::string> mSeams;
};

TEST_F(AppDelegateTest, ClassInitialiserPreparesTheEngineOnceAndRegistersTheDefaults)
{
    AppDelegate::initialize();
    // The whole list is compared, so the order counts too: names before Init, and the settings
    // loaded only after both folders were asked for.
    EXPECT_EQ(mEngine->Calls(), (std::vector<std::string>{
                                    "SetApplicationNames Pontaro Pontaro Pontaro",
                                    "Init",
                                    "GetApplicationSupportFolder create",
                                    "GetMoviesFolder create",
                                    "LoadEngineSettings /support/Pontaro",
                                }));
    const std::shared_ptr<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults->boolForKey("ShouldBeActive"));
    for (const char* key : {"LaunchAtLogin", "AutomaticallyCheckForUpdates", "DontShowOBSMissingWarning",
                            "RestartCapturingAtLaunch", "StartOBSAfterCaptureStart"})
        EXPECT_FALSE(defaults->boolForKey(key)) << key;

    // A manager already running is left alone; names and defaults still come.
    NSUserDefaultsTestingReset();
    AppDelegate::initialize();
    const std::vector<std::string> calls = mEngine->Calls();
    // Five calls from the first run and one from the second: only the names are set again, without
    // another Init or another load of the settings.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls.back(), "SetApplicationNames Pontaro Pontaro Pontaro");
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("ShouldBeActive"));
}

TEST_F(AppDelegateTest, LaunchBringsUpTheStatusItemAfterTheNDICheckAndStartsThePing)
{
    // A runtime that cannot be opened does not hold up the launch: the status item still appears,
    // and delegate and controller both report NDI as not available.
    mEngine->mNDIResult = KTAVResult(KTAVResult::ErrCouldNotOpenFile);
    Launch();
    EXPECT_EQ(mSeams, (std::vector<std::string>{"updater", "login item", "ping"}));
    ASSERT_NE(mDelegate->statusItemController(), nullptr);
    EXPECT_FALSE(mDelegate->ndiAvailable());
    EXPECT_FALSE(mDelegate->statusItemController()->ndiAvailable());
    ASSERT_EQ(NSStatusBar::systemStatusBar().statusItems().size(), 1u);
    EXPECT_EQ(NSStatusBar::systemStatusBar().statusItems().front()->image()->name(), "StatusItemTemplate");

    mLoop.AdvanceMilliseconds(10'000);
    EXPECT_EQ(mSeams.back(), "ping");
    // Writing the default is enough to run the login item hook; the loop is not advanced between
    // the write and the check.
    NSUserDefaults::standardUserDefaults()->setBool(true, "LaunchAtLogin");
    EXPECT_EQ(mSeams.back(), "login item");
}

TEST_F(AppDelegateTest, OBSWarningAppearsWhenOBSOrItsPluginIsMissing)
{
    struct Case {
        bool dontShow;
        bool obs;
        bool plugin;
        bool alert;
    };
    // The alert comes unless it is suppressed or both parts are there. With OBS but no plugin
    // (second case) it appears, with both (fourth) it does not, and in the fifth both are missing
    // but the default keeps it away.
    const Case cases[] = {
        {false, false, false, true}, {false, true, false, true}, {false, false, true, true},
        {false, true, true, false},  {true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dontShow << c.obs << c.plugin);
        // The test framework sets the fixture up once for the whole test, so each case renews it
        // by hand to launch from a fresh state.
        TearDown();
        SetUp();
        // Each case starts with neither file and then installs what it asks for. An unlink of a
        // file that is not there just fails, and the result is ignored.
        unlink(mHome.Path("bin/obs").c_str());
        unlink(mHome.Path("plugins/obs-ndi.so").c_str());
        // Set before Launch registers the defaults: registered values only stand in for keys that
        // have no value of their own.
        NSUserDefaults::standardUserDefaults()->setBool(c.dontShow, "DontShowOBSMissingWarning");
        if (c.obs)
            InstallOBS();
        if (c.plugin)
            InstallPlugin();
        // The beep count is a running total, so only the difference over the launch is compared.
        const long beeps = NSBeepCount();
        Launch();
        EXPECT_EQ(mAlerts.size(), c.alert ? 1u : 0u);
        EXPECT_EQ(NSBeepCount() - beeps, c.alert ? 1 : 0);
        // A failed EXPECT does not end the test, so the list is checked again before front() is
        // called on it.
        if (c.alert && !mAlerts.empty()) {
            EXPECT_EQ(mAlerts.front(), "OBS or NDI® plugin not installed");
        }
    }
}

TEST_F(AppDelegateTest, CancelWithTheSuppressionBoxStoresItAndTheNextLaunchShowsNoWarning)
{
    mAlertAnswer = NSAlertSecondButtonReturn;
    mAlertTicksSuppression = true;
    Launch();
    EXPECT_EQ(mAlerts.size(), 1u);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("DontShowOBSMissingWarning"));
    // The second button only dismisses the alert; the first would have opened the preferences
    // window during the launch.
    EXPECT_EQ(mDelegate->preferencesWindowController(), nullptr);

    mAlerts.clear();
    NSUserDefaultsTestingReset();
    // The answers are still set to the second button, but they are not needed: the ticked box is
    // read back after the reset, and no alert comes up.
    Launch();
    EXPECT_TRUE(mAlerts.empty());
}

TEST_F(AppDelegateTest, PreferencesButtonOpensOneWindowThatANewOneReplacesOnlyAfterClosing)
{
    mAlertAnswer = NSAlertFirstButtonReturn;
    Launch();
    const DXUWindowControllerPtr first = mDelegate->preferencesWindowController();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->boolForKey("DontShowOBSMissingWarning"));
    ASSERT_NE(first->window(), nullptr);
    EXPECT_EQ(first->window()->title(), "Pontaro");
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_EQ(NSApplication::sharedApplication()->keyWindow(), first->window());

    // While the window is open, asking again keeps the same controller.
    EXPECT_TRUE(Send("showPreferences:"));
    EXPECT_EQ(mDelegate->preferencesWindowController(), first);
    first->window()->close();
    EXPECT_EQ(mDelegate->preferencesWindowController(), nullptr);
    EXPECT_TRUE(Send("showPreferences:"));
    ASSERT_NE(mDelegate->preferencesWindowController(), nullptr);
    // The test still holds the closed controller, so a new one cannot take over its address and
    // the two pointers can be told apart reliably.
    EXPECT_NE(mDelegate->preferencesWindowController(), first);
}

TEST_F(AppDelegateTest, ForwardedActionsReachTheStatusItemControllerPastAKeyPreferencesWindow)
{
    // Neither the parent nor its child handles "stopCapture:", so the search has to pass through
    // the key window's controllers and go on to the status item controller. The factory is
    // replaced before the window is made, since that is when it is used.
    DXUApplicationSeams::Shared().makePreferencesViewController = [] {
        auto parent = std::make_shared<NSViewController>();
        parent->addChildViewController(std::make_shared<NSViewController>());
        return parent;
    };
    mEngine->AddDevice("A", "usb-A");
    Launch();
    mDelegate->showPreferences(nullptr);
    ASSERT_NE(NSApplication::sharedApplication()->keyWindow(), nullptr);

    // The delegate answers for selectors that it can forward: "stopCapture:" has a handler and
    // "startCapture:" has none.
    EXPECT_TRUE(mDelegate->respondsToSelector("stopCapture:"));
    EXPECT_FALSE(mDelegate->respondsToSelector("startCapture:"));
    EXPECT_EQ(mDelegate->_findViewControllerRespondingToSelector("stopCapture:"), mDelegate->statusItemController());
    // The device is chosen first, then its path is brought up to date, and only then is capture
    // started, so that there is something to stop.
    mDelegate->statusItemController()->_changeCaptureDevice(std::string("usb-A"));
    mDelegate->statusItemController()->_updateSelectedCaptureDevicePath();
    ASSERT_TRUE(mDelegate->statusItemController()->_startCapture());
    EXPECT_TRUE(Send("stopCapture:"));
    EXPECT_EQ(mSeams.back(), "stop");

    // Validation goes the same way; check marks come from it.
    const DXUMenuSnapshot snapshot = DXUMenuSnapshot::Take();
    EXPECT_EQ(snapshot.icon, "[○]");
    // Capture has stopped by now, yet A keeps its check mark: the mark shows the chosen device,
    // not a running capture.
    EXPECT_EQ(snapshot.plainLines(), (std::vector<std::string>{"1  Disabled", "2  A ✓", "──────────", "p  Preferences…",
                                                                "──────────", "q  Quit Pontaro"}));
    // An item whose action nobody handles is invalid.
    NSMenuItem startItem("Start", "startCapture:");
    EXPECT_FALSE(NSApplication::sharedApplication()->validateMenuItem(startItem));
}

// A view controller whose "stopCapture:" is declared with the given
// number of arguments; it notes what each call got.
class StopHandlingViewController : public NSViewController {
public:
    // The argument count is the index into the table, so only 0 and 1 may be passed. The static
    // table registers each class name once, however many controllers are made.
    static ObjCClass* ClassTaking(int arguments)
    {
        static ObjCClass* const sClasses[2] = {MakeClass("StopWithoutSenderViewController", 0),
                                               MakeClass("StopWithSenderViewController", 1)};
        return sClasses[arguments];
    }
    explicit StopHandlingViewController(int arguments) : mClass(ClassTaking(arguments)) {}
    // Returning the class picked for this object is what makes two controllers of the same C++
    // type declare "stopCapture:" differently.
    ObjCClass* objcClass() const override { return mClass; }

    std::vector<std::vector<id>> mCalls;

private:
    static ObjCClass* MakeClass(const char* name, int arguments)
    {
        ObjCClass* cls = ObjCClass::Register(name, NSViewController::Class());
        // The cast holds because these two classes are handed out only by this type's objcClass().
        cls->addMethod("stopCapture:", arguments, [](NSObject* self, const std::vector<id>& given) {
            static_cast<StopHandlingViewController*>(self)->mCalls.push_back(given);
        });
        return cls;
    }
    ObjCClass* mClass;
};

TEST_F(AppDelegateTest, AForwardedActionIsCalledAsItsHandlerDeclaresIt)
{
    for (const int arguments : {0, 1}) {
        auto handler = std::make_shared<StopHandlingViewController>(arguments);
        // The lambda holds its own reference to the handler, so the window gets the very object
        // whose calls are checked below.
        DXUApplicationSeams::Shared().makePreferencesViewController = [handler] { return handler; };
        Launch();
        mDelegate->showPreferences(nullptr);
        ASSERT_EQ(mDelegate->_findViewControllerRespondingToSelector("stopCapture:"), handler) << arguments;
        const id sender = std::make_shared<NSMenuItem>("Stop", "stopCapture:");
        ASSERT_EQ(mDelegate->methodSignatureForSelector("stopCapture:")->numberOfArguments, arguments);

        EXPECT_TRUE(mDelegate->performSelector("stopCapture:", {sender})) << arguments;
        ASSERT_EQ(handler->mCalls.size(), 1u) << arguments;
        // The sender is passed in both rounds, but a handler declared without arguments must get
        // an empty list; the one declared with one gets the sender.
        EXPECT_EQ(handler->mCalls[0], arguments == 0 ? std::vector<id>{} : std::vector<id>{sender}) << arguments;
        // Window, timer and delegate are cleared away in each round. The next Launch would
        // otherwise meet a key window whose handler still answers "stopCapture:", and the check
        // after the loop depends on there being none.
        mDelegate->preferencesWindowController()->window()->close();
        mDelegate->trackingTimer()->invalidate();
        mDelegate.reset();
    }
    // Without a key window the status item controller handles it, as its
    // own method declares it.
    Launch();
    EXPECT_EQ(mDelegate->methodSignatureForSelector("stopCapture:")->numberOfArguments, 1);
}

TEST_F(AppDelegateTest, NDIDownloadOpensTheToolsPageThenQuits)
{
    mEngine->mNDIResult = KTAVResult(KTAVResult::ErrCouldNotOpenFile);
    Launch();
    const DXUMenuSnapshot snapshot = DXUMenuSnapshot::Take();
    ASSERT_FALSE(snapshot.entries.empty());
    // With the runtime missing, the menu opens with an enabled item that asks for the
    // installation.
    EXPECT_EQ(snapshot.entries.front().title, "Please install NDI Library…");
    EXPECT_TRUE(snapshot.entries.front().enabled);

    EXPECT_TRUE(Send("downloadNDILibrary:"));
    ASSERT_EQ(mOpened.size(), 1u);
    EXPECT_EQ(mOpened[0].first, "https://ndi.video/ndi/tools/#download-tools");
    // No display: the address is only shown.
    EXPECT_FALSE(mOpened[0].second);
    EXPECT_TRUE(mSpawned.empty());
    // The application ends even though the page could only be shown as an address.
    EXPECT_TRUE(NSApplication::sharedApplication()->isTerminated());
}

TEST_F(AppDelegateTest, TheToolsPageOpensInABrowserWithADisplay)
{
    setenv("DISPLAY", ":0", 1);
    // The base address comes from the defaults and ends in a slash; the fixed page path follows it
    // with a single slash between them.
    NSUserDefaults::standardUserDefaults()->setObject("http://ndi.example/", AppDelegate::kNDIToolsBaseURLKey);
    Launch();
    mDelegate->downloadNDILibrary(nullptr);
    EXPECT_EQ(mSpawned, (std::vector<std::vector<std::string>>{
                            {"xdg-open", "http://ndi.example/ndi/tools/#download-tools"}}));
}

TEST_F(AppDelegateTest, TerminatingMarksTheControllerBeforeCaptureStops)
{
    mEngine->AddDevice("A", "usb-A");
    Launch();
    mDelegate->statusItemController()->_changeCaptureDevice(std::string("usb-A"));
    mDelegate->statusItemController()->_updateSelectedCaptureDevicePath();
    ASSERT_TRUE(mDelegate->statusItemController()->_startCapture());
    NSApplication::sharedApplication()->terminate(nullptr);
    // The mark has both words only if the controller was told of the termination before the engine
    // got the stop. In the opposite order it would read just "stop".
    EXPECT_EQ(mSeams.back(), "stop terminating");
    EXPECT_TRUE(mDelegate->statusItemController()->terminating());
    // Terminating while capturing leaves no placeholder sender behind.
    EXPECT_FALSE(mDelegate->statusItemController()->active());
    EXPECT_FALSE(mDelegate->statusItemController()->noDeviceSource());
}

TEST_F(AppDelegateTest, AboutPanelGoesToTheApplication)
{
    Launch();
    // The panel count is a running total, so it is compared with its value before the action.
    const long before = NSApplication::sharedApplication()->aboutPanelCount();
    EXPECT_TRUE(Send("showAboutDialog:"));
    EXPECT_EQ(NSApplication::sharedApplication()->aboutPanelCount(), before + 1);
}

// Adds nothing to the fixture; it only gives the test below a suite name of its own.
class AppDelegateNDITest : public AppDelegateTest {};

// A runtime that is there but refused is logged as such; the menu is the
// same as with none.
TEST_F(AppDelegateNDITest, NDICheckLoadsTheRuntimeAndLetsItGo)
{
    CTestSavedEnvironment runtime{"NDI_RUNTIME_DIR_V3"};
    // Without a fixed result from the fake engine the check really loads the library from the
    // folder named in the environment.
    mEngine->mNDIResult.reset();
    struct Case {
        const char* folder;
        bool available;
        const char* logged;  // in the log line, after the library's path; none when available
    };
    // One folder works; the other three fail at different steps: the library lacks the entry
    // function, the function returns no table, or there is no library to open.
    for (const Case c : {Case{"standin", true, nullptr}, Case{"noentry", false, "has no \"NDIlib_v3_load\""},
                         Case{"notable", false, "gave no function table"},
                         Case{"missing", false, "cannot open shared object file"}}) {
        SCOPED_TRACE(c.folder);
        const std::string folder = std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/" + c.folder;
        setenv("NDI_RUNTIME_DIR_V3", folder.c_str(), 1);
        NSLogTestingCapture log;
        // A fresh delegate for each case, without a launch, so no earlier answer can be left in
        // ndiAvailable().
        AppDelegate delegate;
        delegate.checkNDILib();
        EXPECT_EQ(delegate.ndiAvailable(), c.available);
        std::vector<std::string> refusals;
        // Only lines that start with the refusal text count; rfind with position 0 looks at the
        // start of the line alone.
        for (const std::string& line : log.messages())
            if (line.rfind("NDI runtime not available: ", 0) == 0)
                refusals.push_back(line);
        if (c.logged == nullptr) {
            EXPECT_TRUE(refusals.empty());
            continue;
        }
        ASSERT_EQ(refusals.size(), 1u);
        const size_t library = refusals[0].find(folder + "/libndi.so.3");
        ASSERT_NE(library, std::string::npos) << refusals[0];
        // The search for the reason starts at the library's path, so it must stand after the path
        // and not merely somewhere in the line.
        EXPECT_NE(refusals[0].find(c.logged, library), std::string::npos) << refusals[0];
    }
}

} // namespace
