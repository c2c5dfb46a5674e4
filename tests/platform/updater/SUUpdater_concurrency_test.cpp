/*
 * Runs update checks of the shared updater against a local HTTP server. A check asks the delegate
 * for permission, fetches the feed, lets the delegate pick an item and tells the outcome to the
 * result handler, which collects it in mResults. Results arrive while the test runs the main loop
 * by hand, so a test that waits for one has to keep calling RunPending.
 */
#include "platform/updater/SUUpdater.h"
#include "tests/support/CTestHTTPServer.h"
#include "tests/support/KTAVManualMainLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string Fixture(const std::string& name)
{
    std::ifstream file(std::string(PONTARO_SOURCE_DIR) + "/tests/platform/updater/corpus/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class TestDelegate : public SUUpdaterDelegate {
public:
    bool updaterMayCheckForUpdates(SUUpdater&) override
    {
        // Counts refused checks too, which lets a test tell that permission was asked.
        ++asked;
        return allow;
    }
    // Picks the first item without looking at its version. Deciding whether that item is newer
    // than the current version is left to the updater.
    std::optional<SUAppcastItem> bestValidUpdateInAppcast(const std::vector<SUAppcastItem>& items, SUUpdater&) override
    {
        if (items.empty())
            return std::nullopt;
        return items.front();
    }
    bool allow = true;
    int asked = 0;
};

class SUUpdaterTest : public testing::Test {
protected:
    void SetUp() override
    {
        SUUpdater& updater = SUUpdater::sharedUpdater();
        // The updater is shared by the whole process, so settings and calls of an earlier test are
        // dropped first.
        updater.ResetForTesting();
        updater.setDelegate(mDelegate);
        updater.setCurrentVersion("57");
        updater.setResultHandler([this](const SUUpdateCheckResult& result) { mResults.push_back(result); });
        mServer.SetReply("/two", {200, "application/xml", Fixture("two-items.xml"), false});
        mServer.SetReply("/empty", {200, "application/xml", Fixture("empty.xml"), false});
        mServer.SetReply("/damaged", {200, "application/xml", Fixture("damaged.xml"), false});
        mServer.SetReply("/stall", {200, "application/xml", "", true});
    }
    // The updater outlives the fixture, and the handler captures this fixture, so the reset comes
    // before the members are destroyed.
    void TearDown() override { SUUpdater::sharedUpdater().ResetForTesting(); }

    // A user check of the path, run until its result is told. Only the feed
    // that never answers waits for the short timeout: one that answers must not
    // fail because a busy machine is slow to answer within it.
    SUUpdateCheckResult Check(const std::string& path)
    {
        SUUpdater& updater = SUUpdater::sharedUpdater();
        // Both timeouts are shorter than the 60 seconds waited below, so a request that times out
        // can still be told as a result.
        updater.setRequestTimeout(path == "/stall" ? 0.5 : 30.0);
        updater.setFeedURL(path.empty() ? std::string() : mServer.BaseURL() + path);
        const size_t before = mResults.size();
        updater.checkForUpdates();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The sleep gives the request time to proceed between runs of the loop, and the deadline
        // keeps a lost result from hanging the test.
        while (mResults.size() == before && std::chrono::steady_clock::now() < deadline) {
            mLoop.RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One check must add one result: none means the deadline passed, and two that it was told
        // twice.
        EXPECT_EQ(mResults.size(), before + 1);
        return mResults.empty() ? SUUpdateCheckResult() : mResults.back();
    }

    CTestHTTPServer mServer;
    KTAVManualMainLoop mLoop;
    std::shared_ptr<TestDelegate> mDelegate = std::make_shared<TestDelegate>();
    std::vector<SUUpdateCheckResult> mResults;
};

using Kind = SUUpdateCheckResult::Kind;

TEST_F(SUUpdaterTest, OffersTheFirstItemOfTheFeed)
{
    const SUUpdateCheckResult result = Check("/two");
    EXPECT_EQ(result.kind, Kind::Offer);
    EXPECT_TRUE(result.userInitiated);
    EXPECT_EQ(result.item.displayVersionString, "2.2.0");
    EXPECT_EQ(result.item.infoURL, "https://updates.example/pontaro/2.2.0");
    EXPECT_EQ(mDelegate->asked, 1);
    // The running version is no update of itself.
    SUUpdater::sharedUpdater().setCurrentVersion("60");
    // The feed still offers 60 first, but that now equals the current version.
    EXPECT_EQ(Check("/two").kind, Kind::NoUpdate);
}

TEST_F(SUUpdaterTest, EveryFailingFeedEndsInAnErrorOrNoUpdateAndNeverHangs)
{
    EXPECT_EQ(Check("/empty").kind, Kind::NoUpdate);
    const struct {
        const char* path;
        const char* error;
    } failures[] = {
        {"/damaged", "damaged"},
        {"/missing", "404"},
        {"/stall", "timed out"},
    };
    for (const auto& failure : failures) {
        const SUUpdateCheckResult result = Check(failure.path);
        EXPECT_EQ(result.kind, Kind::Error) << failure.path;
        EXPECT_NE(result.error.find(failure.error), std::string::npos) << result.error;
    }
    EXPECT_FALSE(SUUpdater::sharedUpdater().isChecking());
}

TEST_F(SUUpdaterTest, WithoutAServerOrPermissionNothingIsFetched)
{
    EXPECT_EQ(Check("").kind, Kind::NotConfigured);
    mDelegate->allow = false;
    SUUpdater& updater = SUUpdater::sharedUpdater();
    updater.setFeedURL(mServer.BaseURL() + "/two");
    updater.checkForUpdates();
    updater.checkForUpdatesInBackground();
    mLoop.RunPending();
    // One question for the check without a feed and one for each refused check make 3, so
    // permission is asked before the feed address is looked at.
    EXPECT_EQ(mDelegate->asked, 3);
    // The one result is NotConfigured from the first check. The refused ones tell the handler
    // nothing, so code waiting for a result after a refusal would wait in vain.
    EXPECT_EQ(mResults.size(), 1u);
    EXPECT_EQ(mServer.RequestCount(), 0u);
    EXPECT_EQ(updater.calls().back(), "refused");
}

TEST_F(SUUpdaterTest, AutomaticChecksAreRecordedAndABackgroundCheckTellsItsKind)
{
    SUUpdater& updater = SUUpdater::sharedUpdater();
    updater.setAutomaticallyChecksForUpdates(true);
    updater.setSendsSystemProfile(false);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    updater.setFeedURL(mServer.BaseURL() + "/two");
    updater.checkForUpdatesInBackground();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mResults.empty() && std::chrono::steady_clock::now() < deadline) {
        mLoop.RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(mResults.size(), 1u);
    EXPECT_FALSE(mResults[0].userInitiated);
    EXPECT_EQ(mResults[0].kind, Kind::Offer);
    // The log has the switch to automatic checks and the check itself, in call order, but no entry
    // for the profile setting or the feed address.
    EXPECT_EQ(updater.calls(), (std::vector<std::string>{"automatic 1", "check background"}));
}

} // namespace
