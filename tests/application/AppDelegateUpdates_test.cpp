/*
 * Checks how AppDelegate turns user defaults into a login item and into the settings of the shared
 * SUUpdater, and what the user is told about updates. The fixture makes the process look as if it
 * was started from /usr/local/bin/pontaro, stores /usr/local as the install prefix and records
 * alerts instead of showing them. The tests write defaults, call the delegate's methods directly,
 * without launching the application, and then read back the autostart files, the updater's call
 * list or the recorded alerts. The updater is shared by the whole process, so the test that
 * compares its full call list resets it first.
 */
#include "application/AppDelegate.h"
#include "platform/coreservices/LSAutostartFileList.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/application/DXUApplicationTest.h"

#include <dirent.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace {

class AppDelegateUpdatesTest : public DXUApplicationTest {
protected:
    // The base set-up comes first, so the process override, the prefix and the presenter below are
    // laid over whatever it prepares.
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        NSProcessInfoTestingOverride(Executable("/usr/local/bin/pontaro"));
        NSUserDefaults::standardUserDefaults()->setObject("/usr/local", AppDelegate::kInstallPrefixKey);
        mAlertAnswer = NSAlertFirstButtonReturn;
        mAlertStyles.clear();
        // The presenter reads mAlertAnswer at each alert, so a test can change the answer between
        // two alerts. Text and style are pushed together, which keeps mAlerts and mAlertStyles in
        // the same order.
        NSAlert::setPresenter([this](NSAlert& alert) {
            mAlerts.push_back(alert.messageText());
            mAlertStyles.push_back(alert.alertStyle());
            return mAlertAnswer;
        });
    }

    // First argument and executable path are the same here; the install prefix test sets them
    // apart.
    static NSProcessInfo::Overrides Executable(const std::string& path)
    {
        NSProcessInfo::Overrides overrides;
        overrides.arguments = std::vector<std::string>{path};
        overrides.executablePath = path;
        return overrides;
    }

    // A folder that cannot be opened counts as empty, so the result is the same whether the last
    // entry's folder is gone or merely has no files. Skipping names with a leading dot also drops
    // "." and "..".
    std::vector<std::string> AutostartFiles()
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(mHome.Path("home/.config/autostart").c_str())) {
            while (const dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        // readdir gives no fixed order, so the names are sorted before tests compare them.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::shared_ptr<AppDelegate> mDelegate = std::make_shared<AppDelegate>();
    std::vector<NSAlertStyle> mAlertStyles;
};

// The item is the process's name: whatever an entry of that name starts, the
// first one is replaced.
TEST_F(AppDelegateUpdatesTest, TwoRunsLeaveOneAutostartEntryOfTheProcesssName)
{
    const std::string name = NSProcessInfo::processInfo().processName();
    // The planted entry has the process's name but starts another program. Only a match by name
    // can find it, and a match by path would leave it in place.
    MakeFile("home/.config/autostart/pontaro.desktop",
             "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/opt/someone-else/pontaro\n");
    NSUserDefaults::standardUserDefaults()->setBool(true, "LaunchAtLogin");
    mDelegate->_updateLoginItem();
    // The second run meets the entry that the first one wrote and must replace it rather than add
    // another.
    mDelegate->_updateLoginItem();
    EXPECT_EQ(AutostartFiles(), (std::vector<std::string>{"pontaro.desktop"}));
    LSAutostartFileList list(mHome.Path("home/.config/autostart"));
    const std::vector<LSSharedFileListItem> items = list.snapshot();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].displayName, name);
    EXPECT_EQ(items[0].url, "file:///usr/local/bin/pontaro");

    NSUserDefaults::standardUserDefaults()->setBool(false, "LaunchAtLogin");
    // With the default off the run still removes the entry but adds none, so the folder ends up
    // without files.
    mDelegate->_updateLoginItem();
    EXPECT_TRUE(AutostartFiles().empty());
}

// Two items of the process's name stand around a foreign one. With the default off, one run takes
// away the first and leaves "Other" and the second; with it on, the next run takes away that
// second item and appends a new one, so the count stays at two.
TEST_F(AppDelegateUpdatesTest, OneRunRemovesOnlyTheFirstOfItsItemsAndAddsOneAtTheEnd)
{
    const std::string name = NSProcessInfo::processInfo().processName();
    auto list = std::make_shared<LSMemoryFileList>();
    list->add(name, "/usr/local/bin/pontaro");
    list->add("Other", "/usr/bin/other");
    list->add(name, "/opt/elsewhere/pontaro");
    LSSharedFileListTestingInstall(list);

    NSUserDefaults::standardUserDefaults()->setBool(false, "LaunchAtLogin");
    mDelegate->_updateLoginItem();
    std::vector<LSSharedFileListItem> items = list->snapshot();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].displayName, "Other");
    EXPECT_EQ(items[1].displayName, name);

    NSUserDefaults::standardUserDefaults()->setBool(true, "LaunchAtLogin");
    mDelegate->_updateLoginItem();
    items = list->snapshot();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].displayName, name);
    // The item left over pointed to /opt/elsewhere/pontaro; the new path shows that it was
    // replaced and not kept.
    EXPECT_EQ(items[1].url, "file:///usr/local/bin/pontaro");
    EXPECT_EQ(items[1].storage, "3");

    // A removal that fails is logged; the item is still added.
    NSLogTestingCapture capture;
    // With removals failing, the old item stays and the new one joins it: two items become three.
    list->mFailRemovals = true;
    mDelegate->_updateLoginItem();
    EXPECT_EQ(list->snapshot().size(), 3u);
    ASSERT_FALSE(capture.messages().empty());
    EXPECT_NE(capture.messages().back().find("***LSSharedFileListItemRemove"), std::string::npos);
}

TEST_F(AppDelegateUpdatesTest, TheUpdaterIsSetUpFromTheDefaults)
{
    SUUpdater& updater = SUUpdater::sharedUpdater();
    mDelegate->_setUpUpdater();
    EXPECT_EQ(updater.feedURL(), "");
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    EXPECT_FALSE(updater.sendsSystemProfile());
    // The cast picks the delegate's SUUpdaterDelegate part, so both sides are compared as the same
    // pointer type.
    EXPECT_EQ(updater.delegate().get(), static_cast<SUUpdaterDelegate*>(mDelegate.get()));

    NSUserDefaults::standardUserDefaults()->setObject("https://updates.example/", AppDelegate::kUpdateServerURLKey);
    NSUserDefaults::standardUserDefaults()->setBool(true, "AutomaticallyCheckForUpdates");
    // A second set-up applies the changed defaults to the same updater. The stored server address
    // ends in a slash and the feed path is joined to it without doubling it.
    mDelegate->_setUpUpdater();
    EXPECT_EQ(updater.feedURL(), "https://updates.example/mac/trv-updates/feed.xml");
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
}

TEST_F(AppDelegateUpdatesTest, BackgroundChecksFollowTheDefaultAndAUserCheckAlwaysRuns)
{
    SUUpdater& updater = SUUpdater::sharedUpdater();
    mDelegate->_setUpUpdater();
    EXPECT_FALSE(mDelegate->updaterMayCheckForUpdates(updater));
    // The updater asks its delegate first; with the default off the background check is noted as
    // "refused".
    updater.checkForUpdatesInBackground();
    EXPECT_EQ(updater.calls().back(), "refused");

    mDelegate->checkForUpdates(nullptr);
    EXPECT_EQ(updater.calls().back(), "check user");
    // The force flag lasts only for the user's check and is down again when the call returns, so
    // later background checks follow the default once more.
    EXPECT_FALSE(mDelegate->forceCheckingForUpdates());
    // Without a server the user hears so.
    EXPECT_EQ(mAlerts, (std::vector<std::string>{"Update checks are not configured."}));

    NSUserDefaults::standardUserDefaults()->setBool(true, "AutomaticallyCheckForUpdates");
    EXPECT_TRUE(mDelegate->updaterMayCheckForUpdates(updater));
    const std::vector<SUAppcastItem> items = {{"first", "60", "2.2.0", "https://a"}, {"second", "61", "", ""}};
    // The first item of the list is taken, although the second carries the larger number, 61
    // against 60. An empty list gives a null result.
    EXPECT_EQ(mDelegate->bestValidUpdateInAppcast(items, updater)->title, "first");
    EXPECT_FALSE(mDelegate->bestValidUpdateInAppcast({}, updater));
}

// A plain prefix test on the executable's path as the process was started
// (a bare name stands for the executable's real path).
TEST_F(AppDelegateUpdatesTest, OnlyAnExecutableStartedUnderTheInstallPrefixIsUpdated)
{
    struct Case {
        const char* argument;
        const char* executable;
        bool updated;
    };
    // In the fourth case the argument holds a full path outside the prefix, and that decides,
    // although the executable lies under /usr/local. In the third and fifth the argument is a bare
    // name, so the executable's path decides instead.
    const Case cases[] = {
        {"/usr/local/bin/pontaro", "/usr/local/bin/pontaro", true},
        {"/usr/localX/bin/pontaro", "/usr/localX/bin/pontaro", true},
        {"pontaro", "/usr/local/bin/pontaro", true},
        {"/home/user/pontaro", "/usr/local/bin/pontaro", false},
        {"pontaro", "/home/user/pontaro", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument + std::string(" ") + c.executable);
        NSProcessInfo::Overrides overrides;
        overrides.arguments = std::vector<std::string>{c.argument};
        overrides.executablePath = c.executable;
        NSProcessInfoTestingOverride(overrides);
        // Updater and alert records start empty for each case, since the checks below compare
        // whole lists.
        SUUpdater::sharedUpdater().ResetForTesting();
        mAlerts.clear();
        mAlertStyles.clear();
        mDelegate->_checkForUpdatesForce(true, nullptr);
        if (c.updated) {
            EXPECT_EQ(SUUpdater::sharedUpdater().calls(), std::vector<std::string>{"check user"});
            EXPECT_FALSE(mDelegate->forceCheckingForUpdates());
        } else {
            // A refused executable gets a critical alert even though the check is forced, and the
            // updater is never called.
            EXPECT_EQ(mAlerts, (std::vector<std::string>{"Can not be updated."}));
            EXPECT_EQ(mAlertStyles, (std::vector<NSAlertStyle>{NSAlertStyle::Critical}));
            EXPECT_TRUE(SUUpdater::sharedUpdater().calls().empty());
        }
    }
}

TEST_F(AppDelegateUpdatesTest, AnOfferOpensTheVersionsPageOnlyWhenTheUserWants)
{
    SUUpdateCheckResult offer;
    offer.kind = SUUpdateCheckResult::Kind::Offer;
    offer.userInitiated = false;
    offer.item = {"Pontaro 2.2.0", "60", "2.2.0", "https://updates.example/pontaro/2.2.0"};
    AppDelegate::presentUpdateResult(offer);
    ASSERT_EQ(mOpened.size(), 1u);
    EXPECT_EQ(mOpened[0].first, "https://updates.example/pontaro/2.2.0");
    // The first button opened the page; the second one shows the alert as well but opens nothing,
    // so the count of opened pages stays at one.
    mAlertAnswer = NSAlertSecondButtonReturn;
    AppDelegate::presentUpdateResult(offer);
    EXPECT_EQ(mOpened.size(), 1u);

    // A background check keeps quiet about anything but an offer.
    SUUpdateCheckResult failed;
    failed.kind = SUUpdateCheckResult::Kind::Error;
    failed.error = "the update server answered 404";
    AppDelegate::presentUpdateResult(failed);
    // Both alerts so far came from the two offers; the failed background check added none. The
    // same result marked as the user's own check then brings the third.
    EXPECT_EQ(mAlerts.size(), 2u);
    failed.userInitiated = true;
    AppDelegate::presentUpdateResult(failed);
    EXPECT_EQ(mAlerts.back(), "Update check failed.");
}

} // namespace
