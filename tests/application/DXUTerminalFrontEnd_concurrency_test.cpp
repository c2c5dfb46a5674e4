// The terminal front end over pipes: what it draws, and keys read on its
// own thread choosing menu items and alert buttons on the main thread.

#include "application/AppDelegate.h"
#include "application/DXUMenuSnapshot.h"
#include "application/DXUTerminalFrontEnd.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/application/DXUApplicationTest.h"

#include <fcntl.h>
#include <unistd.h>


namespace {

// Two pipes stand in for the terminal. Type() writes keys to mInput[1] and the front end reads
// them from mInput[0]; it draws to mOutput[1] and Drawn() reads that back from mOutput[0]. The
// test body is the main thread, so a typed key takes effect while RunUntil() or a modal run serves
// the main loop, not when Type() returns.
class DXUTerminalFrontEndTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        ASSERT_EQ(pipe(mInput), 0);
        ASSERT_EQ(pipe(mOutput), 0);
        // With a blocking read end, Drawn() would hang once the pipe was empty. With a blocking
        // write end, a full pipe would stop the drawing thread, since the test reads nothing while
        // it draws.
        fcntl(mOutput[0], F_SETFL, O_NONBLOCK);
        fcntl(mOutput[1], F_SETFL, O_NONBLOCK);
        // The front end's own presenter answers alerts.
        NSAlert::setPresenter(nullptr);
        mFrontEnd = std::make_shared<DXUTerminalFrontEnd>(mInput[0], mOutput[1]);
        mFrontEnd->Start();
    }
    void TearDown() override
    {
        // The front end stops and goes before its descriptors are closed. A thread still reading
        // would otherwise use a closed number, or one that a later open() had been given again.
        mFrontEnd->Stop();
        mFrontEnd.reset();
        // A test that stopped before Launch() has no delegate.
        if (mDelegate && mDelegate->trackingTimer())
            mDelegate->trackingTimer()->invalidate();
        mDelegate.reset();
        for (int fd : {mInput[0], mInput[1], mOutput[0], mOutput[1]})
            close(fd);
        DXUApplicationTest::TearDown();
    }

    // The engine's answer must be in place before the delegate launches. With ndi false the first
    // menu item becomes the one that leads to the NDI download. An alert shown at launch runs
    // modally inside this call, so its keys have to be typed beforehand.
    void Launch(bool ndi)
    {
        mEngine->mNDIResult = ndi ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrCouldNotOpenFile);
        AppDelegate::initialize();
        mDelegate = std::make_shared<AppDelegate>();
        NSApplication::sharedApplication()->setDelegate(mDelegate);
        mDelegate->applicationDidFinishLaunching(NSNotification("launched", nullptr));
    }
    void Type(const std::string& keys) { ASSERT_EQ(write(mInput[1], keys.data(), keys.size()), ssize_t(keys.size())); }
    // Everything drawn so far.
    std::string Drawn()
    {
        // The text gathers in mDrawn over the whole test, so a match here means that something was
        // drawn at some time. What the screen shows now comes from Render().
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(mOutput[0], buffer, sizeof(buffer));
            // An emptied pipe gives -1 here, because the read end does not block; 0 would mean
            // that the write end was closed.
            if (count <= 0)
                return mDrawn;
            mDrawn.append(buffer, size_t(count));
        }
    }
    int mInput[2] = {-1, -1};
    int mOutput[2] = {-1, -1};
    std::string mDrawn;
    std::shared_ptr<DXUTerminalFrontEnd> mFrontEnd;
    std::shared_ptr<AppDelegate> mDelegate;
};

TEST_F(DXUTerminalFrontEndTest, DrawsTheValidatedMenuWithNumbersChecksAndDimmedItems)
{
    // Without this setting Launch() would show the missing plugin alert and wait for a key that
    // nobody types.
    NSUserDefaults::standardUserDefaults()->setBool(true, "DontShowOBSMissingWarning");
    NSUserDefaults::standardUserDefaults()->setBool(false, "ShouldBeActive");
    Launch(true);
    // The whole screen is compared, control sequences included: cursor home and clear first, then
    // dim and reset around the disabled item. That item still takes number 1, while separators
    // take no key.
    EXPECT_EQ(mFrontEnd->Render(), "\x1b[H\x1b[2JPontaro [○]\r\n\r\n"
                                   "\x1b[2m 1  Please connect a capture device.\x1b[0m\r\n"
                                   "    ──────────\r\n"
                                   " p  Preferences…\r\n"
                                   "    ──────────\r\n"
                                   " q  Quit Pontaro\r\n\r\n");
    mEngine->AddDevice("Osprey Pro", "usb-1");
    mEngine->TellDeviceChange(false);
    mLoop.RunPending();
    const std::string screen = mFrontEnd->Render();
    // With a device present the numbers are given anew: "Disabled" takes 1 and carries the check,
    // the device takes 2.
    EXPECT_NE(screen.find(" 1  Disabled  ✓\r\n 2  Osprey Pro\r\n"), std::string::npos) << screen;
    EXPECT_NE(Drawn().find("Osprey Pro"), std::string::npos);
    // The logged menu gives every item the key the terminal shows for it.
    for (std::string line : DXUMenuSnapshot::Take().plainLines()) {
        // Separators have no key and are drawn differently on the screen, so they are not
        // compared.
        if (line.rfind("──", 0) == 0)
            continue;
        // The logged menu puts one space before the check, the terminal two. The 4 counts bytes:
        // one space and the three UTF-8 bytes of the check, so "1  Disabled ✓" becomes "1
        // Disabled  ✓".
        if (const size_t check = line.find(" ✓"); check != std::string::npos)
            line.replace(check, 4, "  ✓");
        EXPECT_NE(screen.find(" " + line + "\r\n"), std::string::npos) << line << "\n" << screen;
    }

    // The disabled item does nothing; "Quit Pontaro" ends the run.
    mEngine->RemoveDevice("usb-1");
    mEngine->TellDeviceChange(false);
    mLoop.RunPending();
    Type("1");
    Type("q");
    ASSERT_TRUE(RunUntil([] { return NSApplication::sharedApplication()->isTerminated(); }));
    EXPECT_TRUE(NSStatusBar::systemStatusBar().statusItems().empty());
}

TEST_F(DXUTerminalFrontEndTest, TheNDIItemShowsTheDownloadAddressAndQuits)
{
    NSUserDefaults::standardUserDefaults()->setBool(true, "DontShowOBSMissingWarning");
    Launch(false);
    Type("1");
    ASSERT_TRUE(RunUntil([] { return NSApplication::sharedApplication()->isTerminated(); }));
    // The address has to be on the screen after the application has terminated, when the user
    // still needs to read it.
    EXPECT_NE(mFrontEnd->Render().find("Open this address in a browser: https://ndi.video/ndi/tools/#download-tools"),
              std::string::npos);
}

TEST_F(DXUTerminalFrontEndTest, AlertButtonsAndTheSuppressionBoxAnswerToKeys)
{
    // The keys wait in the pipe until the alert's modal run reads them.
    Type("s2");
    // The "s" ticks the suppression box and the "2" presses Cancel. Launch() returns because the
    // alert found both keys in the pipe.
    Launch(true);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("DontShowOBSMissingWarning"));
    // Button 1 would have opened the preferences; Cancel leaves them closed.
    EXPECT_EQ(mDelegate->preferencesWindowController(), nullptr);
    // The alert is gone by now, so its text is looked for in what was drawn earlier. The ticked
    // box shows that the alert was drawn again after the "s".
    const std::string drawn = Drawn();
    EXPECT_NE(drawn.find("┌─ OBS or NDI® plugin not installed\r\n"), std::string::npos);
    EXPECT_NE(drawn.find("│ 1  Preferences\r\n│ 2  Cancel\r\n│ s  [x] Do not show this message again"),
              std::string::npos);
}

TEST_F(DXUTerminalFrontEndTest, EscClosesTheKeyWindow)
{
    NSUserDefaults::standardUserDefaults()->setBool(true, "DontShowOBSMissingWarning");
    Launch(true);
    mDelegate->showPreferences(nullptr);
    ASSERT_NE(mDelegate->preferencesWindowController(), nullptr);
    // A lone escape byte is the Esc key; terminals also begin the sequences of arrow keys with it.
    Type("\x1b");
    ASSERT_TRUE(RunUntil([&] { return mDelegate->preferencesWindowController() == nullptr; }));
    EXPECT_EQ(NSApplication::sharedApplication()->keyWindow(), nullptr);
}

TEST_F(DXUTerminalFrontEndTest, PShowsThePreferencesFormWhoseKeysChangeTheSettings)
{
    NSUserDefaults::standardUserDefaults()->setBool(true, "DontShowOBSMissingWarning");
    NSUserDefaults::standardUserDefaults()->setBool(false, "ShouldBeActive");
    // Both devices are there before the launch, and the form opens with the first one chosen.
    mEngine->AddDevice("Lumicap Calix S", "usb-calix");
    mEngine->AddDevice("Osprey Pro", "usb-osprey");
    Launch(true);
    Type("p");
    ASSERT_TRUE(RunUntil([&] { return mDelegate->preferencesWindowController() != nullptr; }));
    std::string screen = mFrontEnd->Render();
    EXPECT_NE(screen.find("2.1.0 (57)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[a] (•) Lumicap Calix S  ( ) Osprey Pro"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[b] ( ) 720p30  ( ) 720p60  ( ) 1080p30  (•) 1080p60"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Gain: [+/-] 0 0 dB"), std::string::npos) << screen;
    EXPECT_NE(screen.find("✗ OBS"), std::string::npos) << screen;

    // The format's key moves on to the next format, which is stored.
    Type("b");
    // 1080p60 is the last of the four formats, so one step wraps round to the first, 720p30: width
    // 1280 and 30 frames per second.
    ASSERT_TRUE(RunUntil([&] { return mEngine->GetEngineSettings().corvane.maxResolutionWidth == 1280; }));
    EXPECT_EQ(mEngine->GetEngineSettings().corvane.maxFramerateFps, 30.0);
    Type("-");
    // One step down from 0 dB is stored as 127 for the chosen device and shown as -1 dB on both
    // channels.
    ASSERT_TRUE(RunUntil([&] {
        return mEngine->GetEngineSettings().GetSourceSettings("usb-calix").mAudioInputVolumeHDMI == 127;
    }));
    EXPECT_NE(mFrontEnd->Render().find("Gain: [+/-] -1 -1 dB"), std::string::npos) << mFrontEnd->Render();

    // Esc closes the form, the menu comes back and the application is the
    // active one again.
    struct Listener : NSObject {
        int told = 0;
    };
    auto listener = std::make_shared<Listener>();
    // The listener is added after the launch and the opening of the form, so an activation from
    // either is not counted and exactly one is left to expect.
    NSNotificationCenter::defaultCenter().addObserver(
        listener, [](NSObject* observer, const NSNotification&) { ++static_cast<Listener*>(observer)->told; },
        NSApplicationDidBecomeActiveNotification, nullptr);
    Type("\x1b");
    ASSERT_TRUE(RunUntil([&] { return mDelegate->preferencesWindowController() == nullptr; }));
    EXPECT_NE(mFrontEnd->Render().find(" p  Preferences…"), std::string::npos);
    EXPECT_EQ(listener->told, 1);
    // The default center is shared by the whole process, so the registration is taken back before
    // the listener goes.
    NSNotificationCenter::defaultCenter().removeObserver(listener.get());
}

} // namespace
