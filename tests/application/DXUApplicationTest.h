#pragma once

// The fixture of the application's tests: an empty home of its own, fresh
// user defaults, the fake engine installed, the status bar, application,
// workspace and seams back to their start, alerts answered by a script, and
// the main loop on the manual clock.

#include "application/AppDelegate.h"
#include "application/DXUApplicationSeams.h"
#include "application/DXUTrackUsageOperation.h"
#include "application/EngineFacade.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/testing/NSWorkspaceTesting.h"
#include "platform/coreservices/testing/LSSharedFileListTesting.h"
#include "platform/foundation/testing/NSProcessInfoTesting.h"
#include "platform/foundation/testing/NSUserDefaultsTesting.h"
#include "platform/updater/SUUpdater.h"
#include "tests/application/DXUFakeEngine.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVManualMainLoop.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class DXUApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mAlerts.clear();
        mOpened.clear();
        mSpawned.clear();
        setenv("HOME", mHome.Path("home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", mHome.Path("home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", mHome.Path("home/.local/share").c_str(), 1);
        setenv("XDG_DATA_DIRS", mHome.Path("share").c_str(), 1);
        setenv("PATH", mHome.Path("bin").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        NSUserDefaultsTestingReset();
        NSStatusBar::systemStatusBar().ResetForTesting();
        NSApplication::sharedApplication()->ResetForTesting();
        NSWorkspaceTestingReset();
        NSWorkspaceTestingUseProcessTable(mHome.Path(mProcFolder));
        NSWorkspaceTestingRecordSpawns(&mSpawned);
        NSWorkspace::sharedWorkspace().setOpenListener(
            [this](const std::string& url, bool launched) { mOpened.push_back({url, launched}); });
        DXUApplicationSeams::Shared().Reset();
        SUUpdater::sharedUpdater().ResetForTesting();
        DXUTrackUsageOperation::ResetForTesting();
        NSProcessInfoTestingReset();
        LSSharedFileListTestingInstall(nullptr);
        mEngine = std::make_shared<DXUFakeEngine>();
        EngineFacade::Install(mEngine);
        mFormerPresenter = NSAlert::setPresenter([this](NSAlert& alert) {
            mAlerts.push_back(alert.messageText());
            if (mAlertTicksSuppression)
                alert.setSuppressionButtonState(NSControlStateValueOn);
            return mAlertAnswer;
        });
    }

    void TearDown() override
    {
        mLoop.RunPending();
        NSAlert::setPresenter(std::move(mFormerPresenter));
        EngineFacade::Install(nullptr);
        mEngine->JoinNotificationThreads();
        DXUApplicationSeams::Shared().Reset();
        SUUpdater::sharedUpdater().ResetForTesting();
        DXUTrackUsageOperation::ResetForTesting();
        NSProcessInfoTestingReset();
        LSSharedFileListTestingInstall(nullptr);
        NSWorkspaceTestingReset();
        NSStatusBar::systemStatusBar().ResetForTesting();
        NSApplication::sharedApplication()->ResetForTesting();
        NSUserDefaultsTestingReset();
    }

    // A delegate that the application holds and has told that launching finished.
    static std::shared_ptr<AppDelegate> LaunchedDelegate()
    {
        auto delegate = std::make_shared<AppDelegate>();
        NSApplication::sharedApplication()->setDelegate(delegate);
        delegate->applicationDidFinishLaunching(NSNotification("launched", nullptr));
        return delegate;
    }

    // Runs the main queue until the condition holds; over the real engine,
    // whose threads may take their time on a loaded machine.
    bool RunUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            mLoop.RunPending();
        }
        return true;
    }

    // Over the real engine with a device present: a launched delegate whose
    // controller, a second later, has stored that device as the selected
    // one and is not capturing. Empty when that does not come about.
    std::shared_ptr<AppDelegate> LaunchedWithTheDeviceStored()
    {
        mLoop.AdvanceMilliseconds(200);
        std::shared_ptr<AppDelegate> delegate = LaunchedDelegate();
        const DXUStatusItemControllerPtr controller = delegate->statusItemController();
        mLoop.AdvanceMilliseconds(1000);
        if (!RunUntil([&] { return controller->isSelectedCaptureDeviceAvailable(); }) || controller->active())
            return nullptr;
        return delegate;
    }

    // Files the system looks at: an executable on PATH, a desktop entry, a
    // running process, any other file.
    void MakeFile(const std::string& relative, const std::string& contents = "")
    {
        const std::string path = mHome.Path(relative);
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0755);
        std::ofstream(path) << contents;
        chmod(path.c_str(), 0755);
    }
    void InstallOBS() { MakeFile("bin/obs"); }
    void RunOBS(int pid) { MakeFile(mProcFolder + "/" + std::to_string(pid) + "/comm", "obs\n"); }
    void InstallPlugin()
    {
        MakeFile("plugins/obs-ndi.so");
        NSUserDefaults::standardUserDefaults()->setObject(nlohmann::json::array({mHome.Path("plugins")}),
                                                          "OBSPluginFolders");
    }

    // Each SetUp may use a process table of its own.
    std::string mProcFolder = "proc";
    CTestSavedEnvironment mEnvironment{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH",
                                       "DISPLAY", "WAYLAND_DISPLAY"};
    CTestTemporaryFolder mHome{"application"};
    KTAVManualMainLoop mLoop;
    std::shared_ptr<DXUFakeEngine> mEngine;
    std::vector<std::vector<std::string>> mSpawned;
    std::vector<std::pair<std::string, bool>> mOpened;
    std::vector<std::string> mAlerts;
    NSModalResponse mAlertAnswer = NSAlertSecondButtonReturn;
    bool mAlertTicksSuppression = false;
    NSAlert::Presenter mFormerPresenter;
};
