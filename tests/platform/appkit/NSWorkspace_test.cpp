// Applications by bundle identifier from desktop entries and PATH, running
// ones from a process table, and addresses opened only when they are web
// addresses, through an argument vector.

#include "platform/appkit/NSWorkspace.h"
#include "platform/appkit/testing/NSWorkspaceTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

constexpr const char* kOBS = "com.obsproject.obs-studio";

// Points the home, data and search folders and the process table into a temporary tree, so that
// the workspace finds only what Make has put there. Spawned commands are recorded in mSpawned, and
// each opened address arrives in mOpened with whether a browser was launched.
class NSWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", mRoot.Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", mRoot.Path("data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (mRoot.Path("share1") + ":" + mRoot.Path("share2")).c_str(), 1);
        setenv("PATH", mRoot.Path("bin").c_str(), 1);
        // With neither display variable set no browser is started; the test that wants one sets
        // its own.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Clears what an earlier test left in the shared workspace, before this test's own
        // settings are made.
        NSWorkspaceTestingReset();
        NSWorkspaceTestingUseProcessTable(mRoot.Path("proc"));
        NSWorkspaceTestingRecordSpawns(&mSpawned);
        mWorkspace.setOpenListener([this](const std::string& url, bool launched) { mOpened.push_back({url, launched}); });
    }
    // Runs while mSpawned still exists, as members are destroyed only after TearDown.
    void TearDown() override { NSWorkspaceTestingReset(); }

    // Writes a file below the root and answers its full path.
    std::string Make(const std::string& relative, const std::string& contents = "")
    {
        const std::string path = mRoot.Path(relative);
        // Creates the parents one by one, from the top down. The search starts at 1 to pass over
        // the leading slash, and mkdir simply fails for folders that exist already.
        for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0755);
        std::ofstream(path) << contents;
        // Sets the execute bits, which a program on PATH needs.
        chmod(path.c_str(), 0755);
        return path;
    }

    // Constructed with the fixture, before SetUp runs, so it sees the variables as they were
    // before they are replaced.
    CTestSavedEnvironment mEnvironment{"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH", "DISPLAY", "WAYLAND_DISPLAY"};
    CTestTemporaryFolder mRoot{"workspace"};
    NSWorkspace& mWorkspace = NSWorkspace::sharedWorkspace();
    std::vector<std::vector<std::string>> mSpawned;
    std::vector<std::pair<std::string, bool>> mOpened;
};

TEST_F(NSWorkspaceTest, OBSStudioIsFoundByDesktopEntryFirstThenOnPath)
{
    EXPECT_EQ(mWorkspace.URLForApplicationWithBundleIdentifier(kOBS), "");
    EXPECT_EQ(mWorkspace.URLForApplicationWithBundleIdentifier("com.example.unknown"), "");
    // Each step adds a better match and leaves the former in place, so the answers show the
    // ranking: PATH, then a system entry, then the user's own.
    const std::string executable = Make("bin/obs");
    EXPECT_EQ(mWorkspace.URLForApplicationWithBundleIdentifier(kOBS), executable);
    // Placed in the second of the two system folders, so the whole list has to be searched. This
    // entry and the user's below have different names, and both count for the same identifier.
    const std::string system = Make("share2/applications/com.obsproject.Studio.desktop");
    EXPECT_EQ(mWorkspace.URLForApplicationWithBundleIdentifier(kOBS), system);
    const std::string user = Make("data/applications/obs.desktop");
    EXPECT_EQ(mWorkspace.URLForApplicationWithBundleIdentifier(kOBS), user);
}

TEST_F(NSWorkspaceTest, RunningInstancesComeFromTheProcessTable)
{
    Make("proc/12/comm", "bash\n");
    // The name matches, but "self" is not a process number, so the entry is passed over.
    Make("proc/self/comm", "obs\n");
    EXPECT_TRUE(mWorkspace.runningApplicationsWithBundleIdentifier(kOBS).empty());
    Make("proc/40/comm", "obs\n");
    const std::string target = Make("opt/obs-studio/bin/obs");
    // The name of process 41 is not plain "obs"; its exe link leads to the obs executable.
    Make("proc/41/comm", "obs-main\n");
    ASSERT_EQ(symlink(target.c_str(), mRoot.Path("proc/41/exe").c_str()), 0);
    std::vector<pid_t> running = mWorkspace.runningApplicationsWithBundleIdentifier(kOBS);
    // A folder is listed in no fixed order, so the numbers are sorted before they are compared.
    std::sort(running.begin(), running.end());
    EXPECT_EQ(running, (std::vector<pid_t>{40, 41}));
}

TEST_F(NSWorkspaceTest, OnlyWebAddressesOpenAndABrowserStartsOnlyWithADisplay)
{
    // Other schemes, an empty address, and a web address with a space in it.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "", "https://a b", "ftp://host/"})
        EXPECT_FALSE(mWorkspace.openURL(refused)) << refused;
    EXPECT_TRUE(mOpened.empty());

    // Taken as opened although no display is set: the listener hears of it with false, and nothing
    // is spawned.
    EXPECT_TRUE(mWorkspace.openURL("https://example.org/x?y=1;$(reboot)"));
    EXPECT_TRUE(mSpawned.empty());
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    EXPECT_TRUE(mWorkspace.openURL("http://example.org/"));
    // The address is an argument of its own, not part of a command line. The one opened earlier is
    // not started now that a display exists.
    EXPECT_EQ(mSpawned, (std::vector<std::vector<std::string>>{{"xdg-open", "http://example.org/"}}));
    EXPECT_EQ(mOpened, (std::vector<std::pair<std::string, bool>>{{"https://example.org/x?y=1;$(reboot)", false},
                                                                   {"http://example.org/", true}}));
}

} // namespace
