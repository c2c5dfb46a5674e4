// The stand-in runtime's receiver count from the environment: a count that
// does not parse is told on standard error, with its name and value, and the
// default (no receiver) is used. Its frame records: all of a test's frames,
// and only a few in a run that keeps no picture's bytes, which reads none.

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
#include <vector>

namespace {

// NDIRuntimeTesting and the dlopen calls below are given the same folder. Opening a library that
// is already loaded yields the loaded copy, so a sender made through the table and the counts read
// through the runtime object share one state.
const std::string kFolder = std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";

// What the runtime writes to standard error while it runs.
std::string StandardErrorOf(const std::function<void()>& run, const std::string& file)
{
    std::fflush(stderr);
    // Redirects at descriptor level rather than by a stream, because the text comes from a shared
    // library. The duplicate keeps the real standard error reachable until it is put back.
    const int saved = dup(STDERR_FILENO);
    const int into = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(into, STDERR_FILENO);
    close(into);
    run();
    // Must come before the descriptor is put back, or text still buffered would go to the real
    // standard error and be absent from the result.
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
    // The two false values ask for no clocking of video or audio, so a send need not wait for the
    // frame rate.
    const NDIlib_send_create_t create{"Pontaro", nullptr, false, false};
    NDIlib_send_instance_t sender = table->NDIlib_send_create(&create);
    ASSERT_NE(sender, nullptr);

    struct Case {
        const char* value;
        int receivers;
        bool told;
    };
    // "2x" is refused whole rather than read as 2, and "-1" is a number but below the range. An
    // empty value counts as not set: the default applies and nothing is told.
    const Case cases[] = {{"3", 3, false}, {"2x", 0, true}, {"abc", 0, true}, {"-1", 0, true}, {"", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("PONTARO_NDI_SIM_RECEIVERS", c.value, 1);
        // The variable is set before Reset, and Reset runs inside the capture, since that is where
        // the value is read and a bad one reported. O_TRUNC empties the file on each round, so one
        // case never sees the text of the last.
        const std::string told = StandardErrorOf([&] { runtime.Reset(); }, folder.GetPath() + "/stderr.txt");
        EXPECT_EQ(table->NDIlib_send_get_no_connections(sender, 0), c.receivers);
        EXPECT_EQ(told, c.told ? "PONTARO_NDI_SIM_RECEIVERS=\"" + std::string(c.value) +
                                     "\" is not a whole number from 0 to 1000000; the default, 0, is used\n"
                               : std::string());
    }
    // The sender goes first, because the table's functions live in the library that dlclose gives
    // up.
    table->NDIlib_send_destroy(sender);
    dlclose(handle);
}

// A run for people (pictures' bytes not kept) sends for hours: its records
// stay within a small bound, where a test's run keeps every frame it sent.
TEST(NDISimRecorderTest, ARunThatKeepsNoPicturesKeepsFewRecords)
{
    CTestSavedEnvironment environment{"PONTARO_NDI_SIM_KEEP_PICTURES"};
    NDIRuntimeTesting runtime(kFolder);
    ASSERT_TRUE(runtime.IsOpen());
    void* handle = dlopen((kFolder + "/libndi.so.3").c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    const NDIlib_v3* table = reinterpret_cast<NDIlib_v3_load_fn>(dlsym(handle, "NDIlib_v3_load"))();
    ASSERT_NE(table, nullptr);
    const NDIlib_send_create_t create{"Pontaro", nullptr, false, false};
    NDIlib_send_instance_t sender = table->NDIlib_send_create(&create);
    ASSERT_NE(sender, nullptr);

    // Far more frames than the small bound, so that frame 0 is dropped when pictures are not kept.
    // At 60000/1001 frames a second they would span about 50 seconds if sending were clocked.
    constexpr int kFrames = 3000;
    // UYVY takes two bytes a pixel: 16 wide and 2 high gives 64 bytes, in lines of 32.
    std::vector<uint8_t> picture(16 * 2 * 2, 0x80);
    std::vector<float> sound(2 * 64, 0.25f);
    struct Case {
        const char* keep;
        bool firstKept;
    };
    for (const Case& c : {Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE(c.keep);
        setenv("PONTARO_NDI_SIM_KEEP_PICTURES", c.keep, 1);
        // Reset picks up the new setting and starts the counts again; without it the second round
        // would count 6000 frames, not 3000.
        runtime.Reset();
        for (int i = 0; i < kFrames; ++i) {
            NDIlib_video_frame_v2_t video{};
            video.xres = 16;
            video.yres = 2;
            video.FourCC = NDIlib_FourCC_video_type_UYVY;
            video.frame_rate_N = 60000;
            video.frame_rate_D = 1001;
            video.line_stride_in_bytes = 32;
            video.p_data = picture.data();
            table->NDIlib_send_send_video_v2(sender, &video);
            NDIlib_audio_frame_v2_t audio{};
            audio.sample_rate = 48000;
            audio.no_channels = 2;
            audio.no_samples = 64;
            // The channels lie one after the other, each 64 floats of 4 bytes, so the second
            // starts 256 bytes in.
            audio.channel_stride_in_bytes = 64 * 4;
            audio.p_data = sound.data();
            table->NDIlib_send_send_audio_v2(sender, &audio);
        }
        EXPECT_EQ(runtime.Counts().videos, kFrames);
        EXPECT_EQ(runtime.Counts().audios, kFrames);
        ndisim_video_record video{};
        ndisim_audio_record audio{};
        // Records are asked for by frame number since Reset, not by place among those kept: 2999
        // is found in both rounds, while 0 is found just when every record is kept.
        EXPECT_TRUE(runtime.Video(kFrames - 1, &video));
        EXPECT_TRUE(runtime.Audio(kFrames - 1, &audio));
        EXPECT_EQ(runtime.Video(0, &video), c.firstKept);
        EXPECT_EQ(runtime.Audio(0, &audio), c.firstKept);
    }
    table->NDIlib_send_destroy(sender);
    dlclose(handle);
}

} // namespace
