// The stand-in runtime's files for a person to look at stay within their
// byte caps however long a run sends, hold whole frames and blocks, and
// read each picture in the colorimetry of its size.

#include "platform/ndi/NDIlib.h"
#include "platform/ndi/runtime/NDISimOutputWriter.h"
#include "platform/ndi/testing/NDIRuntimeTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/KTAVTestDrawable.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

// The lines of a capture of standard error.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string FailureLine(const std::string& path, int error)
{
    return "NDI runtime stand-in: cannot write " + path + ": " + std::strerror(error) + "; the frames go on without it";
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

#if defined(__x86_64__)
// Whether the CPU can tell which parts of its register state are in use.
bool CanReadStateInUse()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
        return false;
    return __get_cpuid_count(0xD, 1, &a, &b, &c, &d) != 0 && (a & (1u << 2)) != 0;
}

// Whether the upper halves of the 256-bit vector registers are in use on
// this thread.
bool UpperHalvesInUse()
{
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    return (low & (1u << 2)) != 0;
}
#endif

// 100 % colour bars as 8-bit RGB.
constexpr uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                 {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

struct Matrix {
    const char* name;
    double kr;
    double kb;
};
constexpr Matrix kBT709{"BT.709", 0.2126, 0.0722};
constexpr Matrix kBT601{"BT.601", 0.299, 0.114};

// Limited-range Y, Cb, Cr of an RGB colour in a matrix, rounded.
void ToYCbCr(const uint8_t* rgb, const Matrix& m, uint8_t* yuv)
{
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    const double y = m.kr * r + (1.0 - m.kr - m.kb) * g + m.kb * b;
    yuv[0] = static_cast<uint8_t>(std::lround(16.0 + 219.0 * y));
    yuv[1] = static_cast<uint8_t>(std::lround(128.0 + 224.0 * (b - y) / (2.0 * (1.0 - m.kb))));
    yuv[2] = static_cast<uint8_t>(std::lround(128.0 + 224.0 * (r - y) / (2.0 * (1.0 - m.kr))));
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

    // One picture of eight vertical bars in the matrix, and the runtime's
    // files of it once its sender went.
    void SendBars(int width, int height, uint32_t fourCC, const Matrix& matrix)
    {
        const int stride = StrideOf(width, fourCC);
        const int rows = fourCC == NDIlib_FourCC_video_type_NV12 ? height * 3 / 2 : height;
        std::vector<uint8_t> picture(size_t(stride) * rows);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* rgb = kBars[x * 8 / width];
                uint8_t yuv[3];
                ToYCbCr(rgb, matrix, yuv);
                uint8_t* row = picture.data() + size_t(stride) * y;
                if (fourCC == NDIlib_FourCC_video_type_UYVY) {
                    row[2 * x + 1] = yuv[0];
                    row[4 * (x / 2) + (x % 2 == 0 ? 0 : 2)] = yuv[x % 2 == 0 ? 1 : 2];
                } else if (fourCC == NDIlib_FourCC_video_type_NV12) {
                    row[x] = yuv[0];
                    picture[size_t(stride) * height + size_t(stride) * (y / 2) + x] = yuv[x % 2 == 0 ? 1 : 2];
                } else {
                    row[4 * x] = rgb[2];
                    row[4 * x + 1] = rgb[1];
                    row[4 * x + 2] = rgb[0];
                    row[4 * x + 3] = 255;
                }
            }
        const NDIlib_video_frame_v2_t frame = FrameOf(width, height, fourCC, picture);
        mTable->NDIlib_send_send_video_v2(mSender, &frame);
        // A sender's end waits for the picture file.
        mTable->NDIlib_send_destroy(mSender);
        mSender = nullptr;
    }

    // One picture of the FourCC (planes as the runtime takes them, rows
    // packed), and "latest.png" of it once its sender went.
    KTAVTestDrawable SendPicture(const std::string& folder, int width, int height, uint32_t fourCC,
                                 const std::vector<uint8_t>& picture)
    {
        SendInto(folder);
        const NDIlib_video_frame_v2_t frame = FrameOf(width, height, fourCC, picture);
        mTable->NDIlib_send_send_video_v2(mSender, &frame);
        mTable->NDIlib_send_destroy(mSender);
        mSender = nullptr;
        KTAVTestDrawable png;
        EXPECT_TRUE(KTAVTestDrawable::ReadPNG(folder + "/latest.png", &png));
        return png;
    }
    static int StrideOf(int width, uint32_t fourCC)
    {
        return fourCC == NDIlib_FourCC_video_type_NV12   ? width
               : fourCC == NDIlib_FourCC_video_type_UYVY ? width * 2
                                                         : width * 4;
    }

    // A progressive 59.94 frame of the picture, rows packed.
    static NDIlib_video_frame_v2_t FrameOf(int width, int height, uint32_t fourCC, const std::vector<uint8_t>& picture)
    {
        NDIlib_video_frame_v2_t frame{};
        frame.xres = width;
        frame.yres = height;
        frame.FourCC = fourCC;
        frame.frame_rate_N = 60000;
        frame.frame_rate_D = 1001;
        frame.frame_format_type = NDIlib_frame_format_type_progressive;
        frame.p_data = const_cast<uint8_t*>(picture.data());
        frame.line_stride_in_bytes = StrideOf(width, fourCC);
        return frame;
    }

    // A sender that writes into folder: the runtime starts over there.
    void SendInto(const std::string& folder)
    {
        setenv("PONTARO_NDI_SIM_OUTPUT", folder.c_str(), 1);
        if (mSender == nullptr) {
            const NDIlib_send_create_t create{"Pontaro", nullptr, false, false};
            mSender = mTable->NDIlib_send_create(&create);
            ASSERT_NE(mSender, nullptr);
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
    EXPECT_EQ(header, "YUV4MPEG2 W1920 H1080 F60000:1001 Ip A1:1 C422 XCOLORRANGE=LIMITED");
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

TEST_F(NDISimOutputWriterTest, SoundMarksAreToldAlsoPastTheRecordingsCap)
{
    // Fill the recording, then three seconds of the device's tone whose
    // seconds 1 and 2 begin with 10 ms at half its amplitude.
    const int64_t blockBytes = int64_t(kSamples) * 2 * 4;
    const int fitting = int(NDISimOutputWriter::kMaxAudioFileBytes / blockBytes);
    SendAudio(fitting + 1);
    const int64_t toneStart = int64_t(fitting + 1) * 200000;
    std::vector<float> samples(size_t(kSamples) * 2);
    for (int b = 0; b < 150; ++b) {
        for (int i = 0; i < kSamples; ++i) {
            const int n = b * kSamples + i;
            const bool mark = n % 48000 < 480 && n >= 48000;
            const float phase = 2.0f * float(M_PI) * 1000.0f * float(n % 48000) / 48000.0f;
            const float x = (mark ? 0.122f : 0.244f) * std::sin(phase);
            samples[size_t(i)] = x;
            samples[size_t(kSamples + i)] = x;
        }
        NDIlib_audio_frame_v2_t block{};
        block.sample_rate = 48000;
        block.no_channels = 2;
        block.no_samples = kSamples;
        block.timestamp = block.timecode = toneStart + int64_t(b) * 200000;
        block.p_data = samples.data();
        block.channel_stride_in_bytes = kSamples * int(sizeof(float));
        mTable->NDIlib_send_send_audio_v2(mSender, &block);
    }
    mTable->NDIlib_send_destroy(mSender);
    mSender = nullptr;

    std::ifstream tsv(mOutput.Path("audio.tsv"));
    std::string line;
    std::getline(tsv, line);
    EXPECT_EQ(line, "arrival_us\ttimestamp\trate\tchannels\tsamples\tsilent\twav_frame\tsound_mark");
    std::vector<int64_t> marks;
    while (std::getline(tsv, line)) {
        long long arrival = 0, stamp = 0, at = 0, mark = 0;
        int rate = 0, channels = 0, count = 0, silent = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lld %lld %d %d %d %d %lld %lld", &arrival, &stamp, &rate, &channels,
                              &count, &silent, &at, &mark),
                  8)
            << line;
        if (mark >= 0) {
            EXPECT_EQ(at, -1) << line;
            marks.push_back(mark);
        }
    }
    // Each mark's start, to the few samples the tone is quiet at a zero
    // crossing anyway.
    ASSERT_EQ(marks.size(), 2u);
    for (size_t m = 0; m < marks.size(); ++m)
        EXPECT_NEAR(double(marks[m]), double(toneStart + int64_t(m + 1) * 10000000), 2000.0) << m;
}

struct ColourCase {
    int width;
    int height;
    uint32_t fourCC;
    Matrix matrix;
};

TEST_F(NDISimOutputWriterTest, PicturesAreReadInTheColorimetryOfTheirSize)
{
    // The frame tells none: high definition is BT.709, 576 lines and fewer BT.601.
    const ColourCase cases[] = {{1920, 1080, NDIlib_FourCC_video_type_UYVY, kBT709},
                                {1920, 1080, NDIlib_FourCC_video_type_NV12, kBT709},
                                {1280, 720, NDIlib_FourCC_video_type_UYVY, kBT709},
                                {720, 576, NDIlib_FourCC_video_type_UYVY, kBT601},
                                {720, 480, NDIlib_FourCC_video_type_NV12, kBT601}};
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.matrix.name);
        // A folder of its own: the runtime starts over, with a picture at once.
        const std::string folder = mOutput.Path(std::to_string(c.height) + "-" + std::to_string(c.fourCC));
        ASSERT_NO_FATAL_FAILURE(SendInto(folder));
        SendBars(c.width, c.height, c.fourCC, c.matrix);
        KTAVTestDrawable png;
        ASSERT_TRUE(KTAVTestDrawable::ReadPNG(folder + "/latest.png", &png));
        ASSERT_EQ(png.width, c.width);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE("bar " + std::to_string(i));
            const uint8_t* bgra = png.Pixel(c.width * i / 8 + c.width / 16, c.height / 2);
            // As near as 8-bit limited-range samples come.
            EXPECT_NEAR(bgra[2], kBars[i][0], 1);
            EXPECT_NEAR(bgra[1], kBars[i][1], 1);
            EXPECT_NEAR(bgra[0], kBars[i][2], 1);
        }
    }
}

struct RepeatCase {
    const char* name;
    int width;
    int height;
    uint32_t fourCC;
};

// "latest.png" converts a row that repeats the row above once: every row of
// a picture whose rows repeat, or nearly (a byte differs at either end, or
// an NV12 row pair's chroma), equals the same row converted among rows that
// never repeat (the picture with a random row after each row, or row pair).
TEST_F(NDISimOutputWriterTest, ARowThatRepeatsTheRowAboveIsConvertedAsItself)
{
    // Heights on one side of 576 lines in both pictures, so that both are
    // read in the same matrix.
    const RepeatCase cases[] = {{"UYVY 1080p", 1920, 1080, NDIlib_FourCC_video_type_UYVY},
                                {"UYVY of a small size", 34, 17, NDIlib_FourCC_video_type_UYVY},
                                {"NV12", 64, 36, NDIlib_FourCC_video_type_NV12},
                                {"NV12 of a small size", 18, 10, NDIlib_FourCC_video_type_NV12},
                                {"BGRA", 40, 21, NDIlib_FourCC_video_type_BGRA}};
    uint32_t seed = 12345;
    const auto random = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool nv12 = c.fourCC == NDIlib_FourCC_video_type_NV12;
        const size_t stride = static_cast<size_t>(StrideOf(c.width, c.fourCC));
        const int chromaRows = nv12 ? c.height / 2 : 0;
        // Rows: new, a repeat, a repeat but its first or last byte, new ...
        std::vector<uint8_t> picture(stride * static_cast<size_t>(c.height + chromaRows));
        const auto fill = [&](uint8_t* row, const uint8_t* above, int y) {
            for (size_t i = 0; i < stride; ++i)
                row[i] = above != nullptr && y % 4 != 0 ? above[i] : random();
            if (above != nullptr && y % 4 == 2)
                row[0] ^= 1;
            if (above != nullptr && y % 4 == 3)
                row[stride - 1] ^= 1;
        };
        for (int y = 0; y < c.height; ++y)
            fill(picture.data() + stride * y, y > 0 ? picture.data() + stride * (y - 1) : nullptr, y);
        uint8_t* chroma = picture.data() + stride * c.height;
        for (int y = 0; y < chromaRows; ++y)
            fill(chroma + stride * y, y > 0 ? chroma + stride * (y - 1) : nullptr, y % 2 == 0 ? 1 : 2);
        // The same rows (in NV12 row pairs, with their chroma), each followed by random ones.
        const int unit = nv12 ? 2 : 1;
        std::vector<uint8_t> spread(stride * static_cast<size_t>(2 * c.height + 2 * chromaRows));
        uint8_t* spreadChroma = spread.data() + stride * 2 * c.height;
        for (int y = 0; y < c.height; ++y) {
            const int to = (y / unit) * 2 * unit + y % unit;
            std::memcpy(spread.data() + stride * to, picture.data() + stride * y, stride);
            for (size_t i = 0; i < stride; ++i)
                spread[stride * (to + unit) + i] = random();
        }
        for (int y = 0; y < chromaRows; ++y) {
            std::memcpy(spreadChroma + stride * 2 * y, chroma + stride * y, stride);
            for (size_t i = 0; i < stride; ++i)
                spreadChroma[stride * (2 * y + 1) + i] = random();
        }
        const KTAVTestDrawable png = SendPicture(mOutput.Path(std::string(c.name) + "-repeats"), c.width, c.height,
                                                 c.fourCC, picture);
        const KTAVTestDrawable reference = SendPicture(mOutput.Path(std::string(c.name) + "-spread"), c.width,
                                                       2 * c.height, c.fourCC, spread);
        ASSERT_EQ(png.width, c.width);
        ASSERT_EQ(reference.height, 2 * c.height);
        for (int y = 0; y < c.height; ++y) {
            const int to = (y / unit) * 2 * unit + y % unit;
            ASSERT_EQ(0, std::memcmp(png.Pixel(0, y), reference.Pixel(0, to), size_t{4} * c.width)) << "row " << y;
        }
    }
}

TEST_F(NDISimOutputWriterTest, AnRGBPictureIsRecordedInTheColorimetryOfItsSize)
{
    const ColourCase cases[] = {{1920, 1080, NDIlib_FourCC_video_type_BGRA, kBT709},
                                {720, 576, NDIlib_FourCC_video_type_BGRA, kBT601}};
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.matrix.name);
        const std::string folder = mOutput.Path(std::to_string(c.height) + "-rgb");
        ASSERT_NO_FATAL_FAILURE(SendInto(folder));
        SendBars(c.width, c.height, c.fourCC, c.matrix);
        std::ifstream file(folder + "/video-" + std::to_string(c.width) + "x" + std::to_string(c.height) + "-BGRA.y4m",
                           std::ios::binary);
        std::string header, frameHeader;
        std::getline(file, header);
        std::getline(file, frameHeader);
        EXPECT_EQ(frameHeader, "FRAME");
        const size_t pixels = size_t(c.width) * c.height;
        std::vector<uint8_t> planes(pixels * 3);
        file.read(reinterpret_cast<char*>(planes.data()), std::streamsize(planes.size()));
        ASSERT_TRUE(file);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE("bar " + std::to_string(i));
            const size_t at = size_t(c.height / 2) * c.width + c.width * i / 8 + c.width / 16;
            uint8_t expected[3];
            ToYCbCr(kBars[i], c.matrix, expected);
            EXPECT_NEAR(planes[at], expected[0], 1);
            EXPECT_NEAR(planes[pixels + at], expected[1], 1);
            EXPECT_NEAR(planes[2 * pixels + at], expected[2], 1);
        }
    }
}

#if defined(__x86_64__)
// The fingerprint's vector code must not leave the sender's thread, and the
// threads it starts, paying for every SSE instruction after it.
TEST_F(NDISimOutputWriterTest, APictureSentLeavesTheUpperHalvesOfTheVectorRegistersFree)
{
    if (!CanReadStateInUse())
        GTEST_SKIP() << "the CPU does not tell which register state is in use";
    bool inUse = true;
    std::thread sender([&] {
        SendUYVY(1);
        inUse = UpperHalvesInUse();
    });
    sender.join();
    EXPECT_FALSE(inUse);
}
#endif

// An output folder that cannot be made is told, and so is each file that
// cannot be made in it, once per file and reason however often the runtime
// tries again (every sender made or gone writes "stats.txt"); the frames are
// taken as before.
TEST_F(NDISimOutputWriterTest, AnOutputFolderThatCannotBeMadeIsToldOncePerFileAndReason)
{
    std::ofstream(mOutput.Path("file")) << "x";
    struct Case {
        std::string folder;
        int error;
    };
    const Case cases[] = {
        {mOutput.Path("file"), ENOTDIR},
        {mOutput.Path(std::string(300, 'n')), ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ::testing::internal::CaptureStderr();
        for (int round = 0; round < 3; ++round) {
            SendInto(c.folder);
            SendUYVY(2);
            SendAudio(2);
            mTable->NDIlib_send_destroy(mSender);
            mSender = nullptr;
        }
        const std::vector<std::string> lines = LinesOf(::testing::internal::GetCapturedStderr());
        EXPECT_EQ(mRuntime.Counts().rejected, 0) << mRuntime.LastError();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), FailureLine(c.folder, c.error)), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), FailureLine(c.folder + "/stats.txt", c.error)), 1);
        for (const std::string& line : lines)
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
}

// A full disk (here: the largest file the process may write) is told once
// per file with its path and reason, not as the picture library's bare
// "Write Error" at every picture.
TEST_F(NDISimOutputWriterTest, AFileThatCannotBeWrittenIsToldOnceWithItsPathAndReason)
{
    // Noise, so that neither the picture file nor the video file fits.
    std::vector<uint8_t> picture(size_t(kWidth) * kHeight * 2);
    uint32_t seed = 1;
    for (uint8_t& byte : picture) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = 64 << 10;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    for (int i = 0; i < 3; ++i) {
        const NDIlib_video_frame_v2_t frame = FrameOf(kWidth, kHeight, NDIlib_FourCC_video_type_UYVY, picture);
        mTable->NDIlib_send_send_video_v2(mSender, &frame);
    }
    // A sender's end waits for the picture file.
    mTable->NDIlib_send_destroy(mSender);
    mSender = nullptr;
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    std::vector<std::string> lines = LinesOf(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(mRuntime.Counts().rejected, 0) << mRuntime.LastError();
    // The picture file is written on a thread of its own: either may come first.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{FailureLine(mOutput.Path("latest.png.part"), EFBIG),
                                               FailureLine(mOutput.Path("video-1920x1080-UYVY.y4m"), EFBIG)}));
}

// Pictures sent once a second, some a little early (a placeholder's timer),
// each give "stats.txt" a line, never one every other second. However late
// the sleeps wake, each picture still comes at least a second after the
// first line's beat minus its slack, so the count holds on a busy machine.
TEST_F(NDISimOutputWriterTest, PicturesOnceASecondGiveALineEachSecondEvenWhenALittleEarly)
{
    SendUYVY(1);
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(950));
        SendUYVY(1);
    }
    std::ifstream stats(mOutput.Path("stats.txt"));
    int lines = 0;
    for (std::string line; std::getline(stats, line);)
        if (line.find(" video/s ") != std::string::npos)
            ++lines;
    // A line for each picture after the first; the first has one of its own
    // where it came half a second or more after the runtime started (a busy
    // host). A beat of two seconds gave one or two.
    EXPECT_GE(lines, 3);
    EXPECT_LE(lines, 4);
}

} // namespace
