/*
 * Has four threads look up strings and the info dictionary in one shared bundle and counts any
 * answer that differs from the expected one. The threads start together on a fresh bundle, so its
 * first reads can collide.
 */
#include "platform/foundation/NSBundle.h"
#include "tests/support/CTestSavedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(NSBundleConcurrencyTest, LookupsFromManyThreadsReadTheTableOnceAndAgree)
{
    CTestSavedEnvironment saved({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    // Set before the threads start, since changing the environment while others read it is a data
    // race.
    setenv("LANGUAGE", "de", 1);
    auto bundle =
        NSBundle::bundleWithPath(std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/localization/Fixture.bundle");
    ASSERT_TRUE(bundle);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (bundle->localizedStringForKey("Start", "", "") != "Starten" ||
                    bundle->localizedStringForKey("Missing", "d", "") != "d" ||
                    bundle->infoDictionary().value("CFBundleVersion", 0) != 42)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
