/*
 * Runs the user defaults against a real file in a temporary configuration folder, so that what one
 * instance writes can be read back by another opened on the same path. The fixture points
 * XDG_CONFIG_HOME at that folder and resets the shared defaults before and after a test, because
 * the shared instance takes its path from the environment. The cases go from plain reads and
 * writes, through damaged, unreadable and irregular files, to change notifications. Where loading
 * goes wrong, the captured log lines are checked together with what is left on disk.
 */
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSUserDefaultsController.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "platform/foundation/testing/NSUserDefaultsTesting.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A configuration folder of the test's own, as XDG_CONFIG_HOME.
class UserDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X characters in place, so the pattern must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/pontaro-defaults-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        // The pointer from getenv may stop being valid once setenv changes the variable, so the
        // value is copied into a string first.
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        mPrevious = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
        // Reset after the variable is set, so that the shared defaults asked for next find their
        // file in this test's folder.
        NSUserDefaultsTestingReset();
    }
    void TearDown() override
    {
        NSUserDefaultsTestingReset();
        // The optional keeps an unset variable apart from one set to empty text: without a value
        // the variable is removed again.
        if (mPrevious)
            setenv("XDG_CONFIG_HOME", mPrevious->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(mFolder);
    }
    std::string FilePath() const { return mFolder + "/Pontaro/defaults.json"; }

    std::string mFolder;
    std::optional<std::string> mPrevious;
};

TEST_F(UserDefaults, LiveInTheConfigFolderAndPersistAcrossInstances)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->filePath(), FilePath());
    defaults->setBool(true, "ShouldBeActive");
    defaults->setObject("abc", "_ci");
    defaults->setDouble(1.5, "_ltd");
    // No synchronize() call comes before this second instance reads the file, so the setters must
    // already have written their values.
    NSUserDefaults again(FilePath());
    EXPECT_TRUE(again.boolForKey("ShouldBeActive"));
    EXPECT_EQ(again.stringForKey("_ci"), "abc");
    EXPECT_DOUBLE_EQ(again.doubleForKey("_ltd"), 1.5);
    // Checked through a third instance, since the one that removes the key could answer from
    // memory alone.
    again.removeObjectForKey("_ci");
    EXPECT_EQ(NSUserDefaults(FilePath()).objectForKey("_ci"), nullptr);
    // No temporary file is left beside the defaults.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(mFolder + "/Pontaro")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(UserDefaults, AbsentKeysReadFalseZeroOrEmptyAndRegisteredValuesSitBeneath)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_FALSE(defaults->boolForKey("Missing"));
    EXPECT_EQ(defaults->integerForKey("Missing"), 0);
    EXPECT_EQ(defaults->doubleForKey("Missing"), 0);
    EXPECT_EQ(defaults->stringForKey("Missing"), "");
    // Of these reads, the null from objectForKey is the one that tells a missing key from a stored
    // false, 0 or empty text.
    EXPECT_EQ(defaults->objectForKey("Missing"), nullptr);

    defaults->registerDefaults({{"LaunchAtLogin", true}, {"Count", 3}});
    EXPECT_TRUE(defaults->boolForKey("LaunchAtLogin"));
    // A stored false must hide the registered true, so a set value counts even when it equals what
    // an absent key reads as. Removing it uncovers the registered true again.
    defaults->setBool(false, "LaunchAtLogin");
    EXPECT_FALSE(defaults->boolForKey("LaunchAtLogin"));
    defaults->removeObjectForKey("LaunchAtLogin");
    EXPECT_TRUE(defaults->boolForKey("LaunchAtLogin"));
    // Registered values are never written.
    EXPECT_EQ(NSUserDefaults(FilePath()).objectForKey("Count"), nullptr);
}

TEST_F(UserDefaults, AnUnreadableFileIsKeptAsBadAndTheDefaultsStartEmpty)
{
    std::filesystem::create_directories(mFolder + "/Pontaro");
    // The text stops inside a literal. The stream is a temporary that closes at the end of the
    // statement, so the bytes are on disk before the defaults open the file.
    std::ofstream(FilePath()) << "{\"ShouldBeActive\": tru";
    // The capture must exist before the defaults are first asked for, because loading is what
    // logs.
    NSLogTestingCapture log;
    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->dictionaryRepresentation(), nlohmann::json::object());
    EXPECT_TRUE(std::filesystem::exists(FilePath() + ".bad"));
    // The bad file was moved and not copied, which leaves the path free for the new file that the
    // set below writes.
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("defaults.json.bad"), std::string::npos);
    defaults->setBool(true, "ShouldBeActive");
    EXPECT_TRUE(NSUserDefaults(FilePath()).boolForKey("ShouldBeActive"));
}

// Each copy's log line says why the file could not be used.
TEST_F(UserDefaults, EveryDamagedFileIsKeptUnderANameOfItsOwn)
{
    std::filesystem::create_directories(mFolder + "/Pontaro");
    const int deep = 100000;
    struct Case {
        std::string text;
        std::string why;
    };
    // The byte position counts from 1: in {"a": x} the x is the seventh character, hence byte 7.
    const std::vector<Case> cases = {
        {"{\"ShouldBeActive\": tru", "its JSON text is cut short"},
        {"{\"a\": x}", "its JSON text is damaged at byte 7"},
        {"[1, 2]", "it holds no JSON object"},
        {"", "the file is empty"},
        // Valid, but a tree this deep would exhaust the stack when copied or written.
        {"{\"a\":" + std::string(deep, '[') + std::string(deep, ']') + "}",
         "its JSON text is nested deeper than 512 levels"},
    };
    std::vector<std::string> copies;
    for (size_t i = 0; i < cases.size(); ++i) {
        // The first copy ends in .bad and later ones carry a number from 2 on: i = 1 gives .bad.2
        // and i = 4 gives .bad.5.
        copies.push_back(FilePath() + ".bad" + (i == 0 ? std::string() : "." + std::to_string(i + 1)));
        std::ofstream(FilePath()) << cases[i].text;
        NSLogTestingCapture log;
        NSUserDefaults defaults(FilePath());
        EXPECT_EQ(defaults.dictionaryRepresentation(), nlohmann::json::object());
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the user defaults: " + cases[i].why +
                                                           "; kept as " + copies[i]});
        // Saving must work again after each damaged load. The next round's stream truncates this
        // file, so the check after the loops sees the last round's write.
        defaults.setBool(true, "DontShowOBSMissingWarning");
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        // The copies are compared only after all rounds, so a later copy that overwrote an earlier
        // one would show here.
        std::ifstream in(copies[i], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), cases[i].text) << copies[i];
    }
    EXPECT_TRUE(NSUserDefaults(FilePath()).boolForKey("DontShowOBSMissingWarning"));
}

// A file that is there but cannot be read is not damaged: it stays as it is,
// the log says why, and the run goes on the defaults without writing over it.
TEST_F(UserDefaults, AnUnreadableFileIsLeftToldAndNotWrittenOver)
{
    std::filesystem::create_directories(mFolder + "/Pontaro");
    // Memory at address 0 is never mapped: reading it fails, also as root.
    std::filesystem::create_symlink("/proc/self/mem", FilePath());
    NSLogTestingCapture log;
    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->dictionaryRepresentation(), nlohmann::json::object());
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the user defaults in " + FilePath() +
                                                       ": Input/output error; running on the defaults, and changes "
                                                       "are not saved over the file"});

    // Changes hold for the run, and the file stays as it was.
    defaults->setBool(true, "DontShowOBSMissingWarning");
    EXPECT_TRUE(defaults->boolForKey("DontShowOBSMissingWarning"));
    EXPECT_FALSE(defaults->synchronize());
    // Still the one message from loading: neither the change nor the failed synchronize() adds
    // another.
    EXPECT_EQ(log.messages().size(), 1u);
    // Replacing the path with a newly written file would turn the link into a regular file, so
    // both the link and its target are checked.
    EXPECT_TRUE(std::filesystem::is_symlink(FilePath()));
    EXPECT_EQ(std::filesystem::read_symlink(FilePath()), "/proc/self/mem");
    EXPECT_FALSE(std::filesystem::exists(FilePath() + ".bad"));
}

// Neither waits on a FIFO nor reads an endless or huge file: each is told
// and left as it is, like a file that cannot be read.
TEST_F(UserDefaults, AFileThatIsNotARegularFileOfASensibleSizeIsLeftAndTold)
{
    std::filesystem::create_directories(mFolder + "/Pontaro");
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        file.make(FilePath());
        // symlink_status looks at the entry itself and does not follow a link, so a link replaced
        // by a regular file would change the type compared below.
        const auto type = std::filesystem::symlink_status(FilePath()).type();
        NSLogTestingCapture log;
        NSUserDefaults defaults(FilePath());
        EXPECT_EQ(defaults.dictionaryRepresentation(), nlohmann::json::object()) << file.name;
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the user defaults in " + FilePath() + ": " +
                                                           file.why + "; running on the defaults, and changes are "
                                                           "not saved over the file"});
        defaults.setBool(true, "DontShowOBSMissingWarning");
        EXPECT_FALSE(defaults.synchronize()) << file.name;
        EXPECT_EQ(std::filesystem::symlink_status(FilePath()).type(), type) << file.name;
        EXPECT_FALSE(std::filesystem::exists(FilePath() + ".bad")) << file.name;
        // Clears the path for the next case's make(); for a link this removes the link and leaves
        // its target alone.
        std::filesystem::remove(FilePath());
    }
}

// Records the key paths and new values it hears.
class Listener : public NSObject {
public:
    std::vector<std::pair<std::string, nlohmann::json>> heard;
    void observeValueForKeyPath(const std::string& keyPath, NSObject*, const nlohmann::json& change,
                                const void*) override
    {
        // value() falls back to a JSON null when the change carries no "new" entry, so such a
        // notification is still recorded.
        heard.emplace_back(keyPath, change.value("new", nlohmann::json()));
    }
};

TEST_F(UserDefaults, TheControllersValuesHearWritesFromEitherSide)
{
    auto controller = NSUserDefaultsController::sharedUserDefaultsController();
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The writes below go through both objects and reach the listener only if the two share one
    // set of defaults, so the test stops here otherwise.
    ASSERT_EQ(controller->defaults(), defaults);
    auto listener = std::make_shared<Listener>();
    controller->addObserver(listener, "values.LaunchAtLogin", NSKeyValueObservingOptionNew, nullptr);

    defaults->setBool(true, "LaunchAtLogin");
    controller->setValueForKeyPath(false, "values.LaunchAtLogin");
    defaults->setBool(true, "OtherKey");
    // Three writes, two notifications: the one through the controller is heard once, and OtherKey
    // is not observed under this path.
    ASSERT_EQ(listener->heard.size(), 2u);
    EXPECT_EQ(listener->heard[0], (std::pair<std::string, nlohmann::json>{"values.LaunchAtLogin", true}));
    EXPECT_EQ(listener->heard[1], (std::pair<std::string, nlohmann::json>{"values.LaunchAtLogin", false}));
    EXPECT_FALSE(defaults->boolForKey("LaunchAtLogin"));
    // Reading through the controller drops the "values." prefix and finds a key that was written
    // directly to the defaults.
    EXPECT_EQ(controller->valueForKeyPath("values.OtherKey"), true);

    // The defaults themselves are observable by key too.
    auto direct = std::make_shared<Listener>();
    defaults->addObserver(direct, "ShouldBeActive", NSKeyValueObservingOptionNew, nullptr);
    defaults->setBool(true, "ShouldBeActive");
    ASSERT_EQ(direct->heard.size(), 1u);
    EXPECT_EQ(direct->heard[0].second, true);
    controller->removeObserver(listener.get(), "values.LaunchAtLogin");
    defaults->removeObserver(direct.get(), "ShouldBeActive");
}

} // namespace
