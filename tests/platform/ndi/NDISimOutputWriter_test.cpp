// The stand-in runtime's files for a person to look at stay within their
// byte caps however long a run sends, and hold whole frames and blocks.

#include "platform/ndi/NDIlib.h"
#include "platform/ndi/runtime/NDISimOutputWriter.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kFolder = std::string(PONTARO_NDI_RUNTIME_FOLDER) + "/standin";

int64_t FileSize(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

std::string FirstLine(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::getline(file, line);
    return line;
}

uint32_t LE32At(const std::string& path, long offset)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    uint8_t bytes[4] = {};
    if (file != nullptr) {
        std::fseek(file, offset, SEEK_SET);
        if (std::fread(bytes, 1, 4, file) != 4)
            std::memset(bytes, 0, 4);
        std::fclose(file);
    }
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
}

class NDISimOutputWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRuntime.IsOpen());
        mRuntime.Reset();
        setenv("PONTARO_NDI_SIM_OUTPUT", mOutput.GetPath().c_str(), 1);
        void* handle = dlopen((kFolder + "/libndi.so.3").c_str(), RTLD_LAZY | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr);
        mHandle = handle;
        auto load = reinterpret_cast<NDIlib_v3_load_fn>(dlsym(handle, "NDIlib_v3_load"));
        ASSERT_NE(load, nullptr);
        mTable = load();
        ASSERT_NE(mTable, nullptr);
        const NDIlib_send_create_t create{"Pontaro", nullptr, false, false};
        mSender = mTable->NDIlib_send_create(&create);
        ASSERT_NE(mSender, nullptr);
    }
    void TearDown() override
    {
        if (mSender != nullptr)
            mTable->NDIlib_send_destroy(mSender);
        // Another folder name makes the runtime close its files.
        unsetenv("PONTARO_NDI_SIM_OUTPUT");
        if (mHandle != nullptr)
            dlclose(mHandle);
    }
    void SendUYVY(int count)
    {
        std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 2, 0x80);
        for (int i = 0; i < count; ++i) {
            NDIlib_video_frame_v2_t frame{};
            frame.xres = kWidth;
            frame.yres = kHeight;
            frame.FourCC = NDIlib_FourCC_video_type_UYVY;
            frame.frame_rate_N = 60000;
            frame.frame_rate_D = 1001;
            frame.picture_aspect_ratio = 16.0f / 9.0f;
            frame.frame_format_type = NDIlib_frame_format_type_progressive;
            frame.timecode = int64_t(i) * 166833;
            frame.timestamp = frame.timecode;
            frame.p_data = picture.data();
            frame.line_stride_in_bytes = kWidth * 2;
            mTable->NDIlib_send_send_video_v2(mSender, &frame);
        }
    }
    void SendAudio(int count)
    {
        std::vector<float> samples(size_t(kSamples) * 2, 0.25f);
        for (int i = 0; i < count; ++i) {
            NDIlib_audio_frame_v2_t block{};
            block.sample_rate = 48000;
            block.no_channels = 2;
            block.no_samples = kSamples;
            block.timecode = int64_t(i) * 200000;
            block.timestamp = block.timecode;
            block.p_data = samples.data();
            block.channel_stride_in_bytes = kSamples * int(sizeof(float));
            mTable->NDIlib_send_send_audio_v2(mSender, &block);
        }
    }

    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;
    static constexpr int kSamples = 960;
    CTestSavedEnvironment mEnvironment{"PONTARO_NDI_SIM_OUTPUT"};
    CTestTemporaryFolder mOutput{"ndisim-output"};
    NDIRuntimeTesting mRuntime{kFolder};
    void* mHandle = nullptr;
    const NDIlib_v3* mTable = nullptr;
    NDIlib_send_instance_t mSender = nullptr;
};

TEST_F(NDISimOutputWriterTest, AVideoFileStopsAtTheLastWholeFrameWithinItsCap)
{
    const std::string path = mOutput.Path("video-1920x1080-UYVY.y4m");
    const int64_t frameBytes = 6 + int64_t(kWidth) * kHeight * 2;
    const int fitting = int(NDISimOutputWriter::kMaxVideoFileBytes / frameBytes);
    SendUYVY(fitting + 5);
    EXPECT_EQ(mRuntime.Counts().rejected, 0) << mRuntime.LastError();
    const std::string header = FirstLine(path);
    EXPECT_EQ(header, "YUV4MPEG2 W1920 H1080 F60000:1001 Ip A1:1 C422");
    const int64_t headerBytes = int64_t(header.size()) + 1;
    const int64_t size = FileSize(path);
    ASSERT_GT(size, 0);
    EXPECT_LE(size, NDISimOutputWriter::kMaxVideoFileBytes);
    EXPECT_EQ((size - headerBytes) % frameBytes, 0);
    EXPECT_GT(size + frameBytes, NDISimOutputWriter::kMaxVideoFileBytes);

    // Full stays full: later frames go to the picture and the statistics only.
    SendUYVY(3);
    EXPECT_EQ(FileSize(path), size);
    EXPECT_GT(FileSize(mOutput.Path("latest.png")), 0);
}

TEST_F(NDISimOutputWriterTest, AnAudioFileStopsAtTheLastWholeBlockWithinItsCap)
{
    const std::string path = mOutput.Path("audio-48000-2ch.wav");
    const int64_t blockBytes = int64_t(kSamples) * 2 * 4;
    const int fitting = int(NDISimOutputWriter::kMaxAudioFileBytes / blockBytes);
    SendAudio(fitting + 10);
    const int64_t size = FileSize(path);
    ASSERT_GT(size, 0);
    EXPECT_LE(size, NDISimOutputWriter::kMaxAudioFileBytes);
    EXPECT_EQ((size - 58) % blockBytes, 0);
    EXPECT_GT(size + blockBytes, NDISimOutputWriter::kMaxAudioFileBytes);
    // The header tells the data that is there.
    EXPECT_EQ(LE32At(path, 54), uint32_t(size - 58));
    EXPECT_EQ(LE32At(path, 4), uint32_t(size - 8));
    SendAudio(5);
    EXPECT_EQ(FileSize(path), size);
}

} // namespace
