// The stand-in runtime's receiver count from the environment: a count that
// does not parse is told on standard error, with its name and value, and the
// default (no receiver) is used.

#include "platform/ndi/NDIlib.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

const std::string kFolder = std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";

// What the runtime writes to standard error while it runs.
std::string StandardErrorOf(const std::function<void()>& run, const std::string& file)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int into = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(into, STDERR_FILENO);
    close(into);
    run();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NDISimRecorderTest, AReceiverCountThatDoesNotParseIsToldAndNoReceiverReported)
{
    CTestSavedEnvironment environment{"PONTARO_NDI_SIM_RECEIVERS"};
    CTestTemporaryFolder folder{"ndisim-receivers"};
    NDIRuntimeTesting runtime(kFolder);
    ASSERT_TRUE(runtime.IsOpen());
    void* handle = dlopen((kFolder + "/libndi.so.3").c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    const NDIlib_v3* table = reinterpret_cast<NDIlib_v3_load_fn>(dlsym(handle, "NDIlib_v3_load"))();
    ASSERT_NE(table, nullptr);
    const NDIlib_send_create_t create{"Pontaro", nullptr, false, false};
    NDIlib_send_instance_t sender = table->NDIlib_send_create(&create);
    ASSERT_NE(sender, nullptr);

    struct Case {
        const char* value;
        int receivers;
        bool told;
    };
    const Case cases[] = {{"3", 3, false}, {"2x", 0, true}, {"abc", 0, true}, {"-1", 0, true}, {"", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("PONTARO_NDI_SIM_RECEIVERS", c.value, 1);
        const std::string told = StandardErrorOf([&] { runtime.Reset(); }, folder.GetPath() + "/stderr.txt");
        EXPECT_EQ(table->NDIlib_send_get_no_connections(sender, 0), c.receivers);
        EXPECT_EQ(told, c.told ? "PONTARO_NDI_SIM_RECEIVERS=\"" + std::string(c.value) +
                                     "\" is not a whole number from 0 to 1000000; the default, 0, is used\n"
                               : std::string());
    }
    table->NDIlib_send_destroy(sender);
    dlclose(handle);
}

} // namespace
