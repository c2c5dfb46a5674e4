#include "engine/sinks/NDILoader.h"

#include "engine/core/KTAVApplicationFolders.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "portable-core/testing/CNoxManualClock.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string RuntimeFolder(const char* variant)
{
    return std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/" + variant;
}

// The loader with its state in view.
class InspectedLoader : public NDILoader {
public:
    bool HasLibrary() const { return mLibHandle != nullptr; }
    bool HasTable() const { return mLibMethods != nullptr; }
    NDIlib_send_instance_t Sender() const { return mLibInstance; }
    const std::string& Version() const { return mNDIVersion; }
    int64_t InitTimeMsec() const { return mInitTimeMsec; }
    // Lets a test give a sender any age without waiting for it.
    void SetInitTimeMsec(int64_t ms) { mInitTimeMsec = ms; }
};

class NDILoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRuntime.IsOpen());
        Use("standin");
        // The tests compare absolute counts, such as one create, so the records have to start from
        // zero each time.
        mRuntime.Reset();
        // The first name differs in case from the other two, so a sender that took it would show
        // up as "pontaro".
        SetApplicationNames("pontaro", "Pontaro", "Pontaro");
    }

    // A folder that starts with a slash is used as it is; anything else names a variant, so
    // "standin" becomes the path RuntimeFolder builds. The string must not be empty, since front()
    // needs a character.
    static void Use(const std::string& folder)
    {
        setenv("NDI_RUNTIME_DIR_V3", (folder.front() == '/' ? folder : RuntimeFolder(folder.c_str())).c_str(), 1);
    }

    CTestSavedEnvironment mEnvironment{"NDI_RUNTIME_DIR_V3"};
    // Keeps the stand-in loaded, so its records outlive the loader's Unload.
    NDIRuntimeTesting mRuntime{RuntimeFolder("standin")};
};

TEST_F(NDILoaderTest, LoadCreatesTheSenderUnderTheDisplayNameAndUnloadTakesEverythingBack)
{
    InspectedLoader loader;
    ASSERT_EQ(loader.Load().GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(loader.HasLibrary());
    EXPECT_TRUE(loader.HasTable());
    EXPECT_NE(loader.Sender(), nullptr);
    const ndisim_create_record created = mRuntime.LastCreate();
    EXPECT_STREQ(created.name, "Pontaro");
    EXPECT_TRUE(created.groups_null);
    EXPECT_TRUE(created.clock_video);
    EXPECT_FALSE(created.clock_audio);
    EXPECT_TRUE(loader.Version().empty());

    loader.Unload();
    EXPECT_FALSE(loader.HasLibrary());
    EXPECT_FALSE(loader.HasTable());
    EXPECT_EQ(loader.Sender(), nullptr);
    // A second Unload has nothing left to give back, which is why the counts below still show one
    // destroy.
    loader.Unload();
    const ndisim_counts counts = mRuntime.Counts();
    EXPECT_EQ(counts.creates, 1);
    EXPECT_EQ(counts.destroys, 1);
    EXPECT_EQ(counts.live_senders, 0);
    EXPECT_EQ(counts.other_calls, 0);
    EXPECT_EQ(counts.rejected, 0) << mRuntime.LastError();
}

TEST_F(NDILoaderTest, ASecondLoadChangesNothing)
{
    InspectedLoader loader;
    ASSERT_EQ(loader.Load().GetCode(), KTAVResult::Ok);
    const NDIlib_send_instance_t sender = loader.Sender();
    // The repeat succeeds with its own code, and the same sender and a single create show that the
    // library was not asked again.
    EXPECT_EQ(loader.Load().GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(loader.Sender(), sender);
    EXPECT_EQ(mRuntime.Counts().creates, 1);
    loader.Unload();
}

TEST_F(NDILoaderTest, ResetReplacesTheSenderOnlyWhileLoaded)
{
    InspectedLoader loader;
    // Before Load there is no sender to replace, so Reset must not make one.
    loader.Reset();
    EXPECT_EQ(mRuntime.Counts().creates, 0);

    ASSERT_EQ(loader.Load().GetCode(), KTAVResult::Ok);
    const NDIlib_send_instance_t first = loader.Sender();
    loader.Reset();
    EXPECT_NE(loader.Sender(), nullptr);
    // The first sender has been destroyed by now; its pointer is only compared, not used.
    EXPECT_NE(loader.Sender(), first);
    EXPECT_TRUE(loader.HasTable());
    EXPECT_TRUE(loader.HasLibrary());
    const ndisim_counts counts = mRuntime.Counts();
    EXPECT_EQ(counts.creates, 2);
    EXPECT_EQ(counts.destroys, 1);
    EXPECT_EQ(counts.live_senders, 1);
    loader.Unload();
}

// Unload keeps a sender made at mInitTimeMsec until 500 ms after it, on the
// wall clock; a stamp of 0 asks for no wait.
TEST_F(NDILoaderTest, UnloadHoldsTheSenderUntilHalfASecondAfterItsInitTime)
{
    // The clock is manual and lists the sleeps asked of it, so the waits are checked as numbers.
    CNoxManualClock clock;
    const int64_t nowMs = CNoxManualClock::kDefaultStartNs / 1000000;
    // The expected sleep is 500 ms less the age of the stamp: 100 ms old leaves 400 ms, or
    // 400000000 ns, and a stamp of now leaves the full 500 ms. At exactly 500 ms and beyond
    // nothing is left to wait for.
    const struct {
        int64_t initTimeMsec;
        int64_t sleptNs;  // 0: no sleep
    } cases[] = {{nowMs - 100, 400000000}, {nowMs, 500000000}, {nowMs - 500, 0}, {nowMs - 900, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initTimeMsec - nowMs);
        // nowMs is worked out once, so each case has to start at that same instant.
        clock.Set(CNoxManualClock::kDefaultStartNs);
        // The list of sleeps grows over the cases, so each one compares with the length it found.
        const size_t sleepsBefore = clock.Sleeps().size();
        InspectedLoader loader;
        ASSERT_EQ(loader.Load().GetCode(), KTAVResult::Ok);
        // Set after Load, so that it replaces whatever time Load itself stored.
        loader.SetInitTimeMsec(c.initTimeMsec);
        const int64_t destroysBefore = mRuntime.Counts().destroys;
        loader.Unload();
        const std::vector<int64_t> sleeps = clock.Sleeps();
        if (c.sleptNs > 0) {
            ASSERT_EQ(sleeps.size(), sleepsBefore + 1);
            EXPECT_EQ(sleeps.back(), c.sleptNs);
        } else {
            EXPECT_EQ(sleeps.size(), sleepsBefore);
        }
        // Unload clears the stamp in every case, with or without a wait.
        EXPECT_EQ(loader.InitTimeMsec(), 0);
        EXPECT_EQ(loader.Sender(), nullptr);
        EXPECT_EQ(mRuntime.Counts().destroys, destroysBefore + 1);
    }
}

TEST_F(NDILoaderTest, TheDestructorUnloads)
{
    {
        InspectedLoader loader;
        ASSERT_EQ(loader.Load().GetCode(), KTAVResult::Ok);
    }
    EXPECT_EQ(mRuntime.Counts().destroys, 1);
    EXPECT_EQ(mRuntime.Counts().live_senders, 0);
}

// Each failure leaves the loader holding nothing, says which library it
// tried or found and why it was refused, and a later Load with a working
// runtime starts from scratch.
struct FailedLoad {
    // Also becomes the end of the test's name, so it must be unique and made of characters gtest
    // allows there.
    const char* name;
    const char* folder;  // a stand-in variant, or "" for an empty folder
    bool failCreate;
    int expected;
    // Only the pointer is kept, so the text has to live as long as the tests do.
    const char* reason;
};

// gtest finds this by the argument's namespace and prints the case name instead of the bytes of
// the struct.
void PrintTo(const FailedLoad& failure, std::ostream* out)
{
    *out << failure.name;
}

class NDILoaderFailureTest : public NDILoaderTest, public ::testing::WithParamInterface<FailedLoad> {};

TEST_P(NDILoaderFailureTest, LeavesNothingBehind)
{
    CTestTemporaryFolder empty("ndi-empty");
    const FailedLoad& failure = GetParam();
    const std::string folder = *failure.folder != '\0' ? RuntimeFolder(failure.folder) : empty.GetPath();
    Use(folder);
    mRuntime.SetFailCreate(failure.failCreate);

    InspectedLoader loader;
    const KTAVResult result = loader.Load();
    EXPECT_EQ(result.GetCode(), failure.expected);
    // The message has to give the full path of the library file, not just the folder.
    EXPECT_NE(result.GetMessage().find(folder + "/libndi.so.3"), std::string::npos) << result.GetMessage();
    EXPECT_NE(result.GetMessage().find(failure.reason), std::string::npos) << result.GetMessage();
    EXPECT_FALSE(loader.HasLibrary());
    EXPECT_FALSE(loader.HasTable());
    EXPECT_EQ(loader.Sender(), nullptr);
    // Unload and Reset after a failed Load must find nothing to act on. In the NoSender case the
    // library was reached, yet no sender came of it, so there too the destroy count stays at 0.
    loader.Unload();
    loader.Reset();
    EXPECT_EQ(mRuntime.Counts().destroys, 0);

    Use("standin");
    mRuntime.SetFailCreate(false);
    ASSERT_EQ(loader.Load().GetCode(), KTAVResult::Ok);
    EXPECT_NE(loader.Sender(), nullptr);
    loader.Unload();
}

// NoSender uses the working variant with creation made to fail, so the loader already has the
// library and its table and must drop both. NoRuntime expects the default path in the message
// besides the folder tried.
INSTANTIATE_TEST_SUITE_P(
    Failures, NDILoaderFailureTest,
    ::testing::Values(
        FailedLoad{"NoRuntime", "", false, KTAVResult::ErrCouldNotOpenFile, NDILoader::GetDefaultRuntimePath()},
        FailedLoad{"NoLoadEntry", "noentry", false, KTAVResult::ErrNotFound, "has no \"NDIlib_v3_load\""},
        FailedLoad{"NoTable", "notable", false, KTAVResult::ErrNotFound, "gave no function table"},
        FailedLoad{"NoSender", "standin", true, KTAVResult::ErrUnknown, "made no sender"}),
    [](const ::testing::TestParamInfo<FailedLoad>& info) { return std::string(info.param.name); });

} // namespace
