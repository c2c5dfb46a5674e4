#include "platform/ndi/runtime/NDISimOutputWriter.h"

#include <png.h>
#include <xxhash.h>
#include <xxh_x86dispatch.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <immintrin.h>
#include <pthread.h>
#include <sys/stat.h>

namespace {

constexpr int64_t kWavHeaderBytes = 58;
constexpr auto kOnceASecond = std::chrono::seconds(1);
constexpr auto kStatisticsSlack = std::chrono::milliseconds(500);
constexpr long kMaxStatisticsBytes = 1 << 20;

// Tells that a file or folder cannot be made or written, once per path and
// reason (error, or the text when there is no error number); the sender goes on.
void TellFailure(const std::string& path, int error, const char* text = "not every byte was written")
{
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> told;
    const std::string reason = error != 0 ? std::strerror(error) : text;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!told.emplace(path, reason).second)
            return;
    }
    std::fprintf(stderr, "NDI runtime stand-in: cannot write %s: %s; the frames go on without it\n", path.c_str(),
                 reason.c_str());
}

// Writes and tells a failure of the file at path.
void WriteOrTell(FILE* file, const std::string& path, const void* bytes, size_t size)
{
    errno = 0;
    if (std::fwrite(bytes, 1, size, file) != size)
        TellFailure(path, errno);
}

void FlushOrTell(FILE* file, const std::string& path)
{
    errno = 0;
    if (std::fflush(file) != 0)
        TellFailure(path, errno);
}

void CloseOrTell(FILE* file, const std::string& path)
{
    errno = 0;
    if (std::fclose(file) != 0)
        TellFailure(path, errno);
}

// The open file, or null after telling why it could not be opened.
FILE* OpenOrTell(const std::string& path, const char* mode)
{
    FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr)
        TellFailure(path, errno);
    return file;
}

std::string FourCCText(uint32_t fourCC)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>((fourCC >> (8 * i)) & 0xFF);
    return text;
}

// Clears the upper halves of the vector registers where the CPU has them.
__attribute__((target("avx"))) void ZeroUpperHalves()
{
    _mm256_zeroupper();
}

void ClearUpperVectorHalves()
{
    static const bool hasAVX = __builtin_cpu_supports("avx");
    if (hasAVX)
        ZeroUpperHalves();
}

uint8_t Clamp8(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// The conversions between 8-bit RGB (full range) and limited-range Y'CbCr
// of one matrix, in 16-bit fixed point, from its red and blue weights.
struct ColorMatrix {
    static constexpr int kShift = 16;
    static constexpr int kHalf = 1 << (kShift - 1);
    // To RGB: luma, Cr to red, Cb and Cr to green, Cb to blue.
    int y = 0;
    int rv = 0;
    int gu = 0;
    int gv = 0;
    int bu = 0;
    // To Y'CbCr, per red, green and blue.
    int yr = 0;
    int yg = 0;
    int yb = 0;
    int ur = 0;
    int ug = 0;
    int ub = 0;
    int vr = 0;
    int vg = 0;
    int vb = 0;

    static constexpr int Fixed(double value)
    {
        return static_cast<int>(value * (1 << kShift) + (value < 0 ? -0.5 : 0.5));
    }
    static constexpr ColorMatrix Make(double kr, double kb)
    {
        const double kg = 1.0 - kr - kb;
        const double luma = 255.0 / 219.0;
        const double chroma = 255.0 / 224.0;
        ColorMatrix m;
        m.y = Fixed(luma);
        m.rv = Fixed(chroma * 2.0 * (1.0 - kr));
        m.gu = Fixed(chroma * 2.0 * (1.0 - kb) * kb / kg);
        m.gv = Fixed(chroma * 2.0 * (1.0 - kr) * kr / kg);
        m.bu = Fixed(chroma * 2.0 * (1.0 - kb));
        const double toLuma = 219.0 / 255.0;
        const double toChroma = 224.0 / 255.0;
        m.yr = Fixed(toLuma * kr);
        m.yg = Fixed(toLuma * kg);
        m.yb = Fixed(toLuma * kb);
        m.ur = Fixed(-toChroma * kr / (2.0 * (1.0 - kb)));
        m.ug = Fixed(-toChroma * kg / (2.0 * (1.0 - kb)));
        m.ub = Fixed(toChroma / 2.0);
        m.vr = Fixed(toChroma / 2.0);
        m.vg = Fixed(-toChroma * kg / (2.0 * (1.0 - kr)));
        m.vb = Fixed(-toChroma * kb / (2.0 * (1.0 - kr)));
        return m;
    }

    void ToRGB(int luma, int u, int v, uint8_t* rgb) const
    {
        const int c = (luma - 16) * y + kHalf;
        const int d = u - 128;
        const int e = v - 128;
        rgb[0] = Clamp8((c + rv * e) >> kShift);
        rgb[1] = Clamp8((c - gu * d - gv * e) >> kShift);
        rgb[2] = Clamp8((c + bu * d) >> kShift);
    }

    void ToYUV(int r, int g, int b, uint8_t* luma, uint8_t* u, uint8_t* v) const
    {
        *luma = Clamp8(((yr * r + yg * g + yb * b + kHalf) >> kShift) + 16);
        *u = Clamp8(((ur * r + ug * g + ub * b + kHalf) >> kShift) + 128);
        *v = Clamp8(((vr * r + vg * g + vb * b + kHalf) >> kShift) + 128);
    }
};

constexpr ColorMatrix kBT601 = ColorMatrix::Make(0.299, 0.114);
constexpr ColorMatrix kBT709 = ColorMatrix::Make(0.2126, 0.0722);

// The frame tells no colorimetry, so it is the one receivers assume of its
// size: BT.709 above 576 lines, BT.601 at standard definition.
const ColorMatrix& MatrixOf(const NDIlib_video_frame_v2_t& frame)
{
    return frame.yres > 576 ? kBT709 : kBT601;
}

struct Pixel {
    int y = 0;
    int u = 128;
    int v = 128;
};

// The pixel at (x, y) of a picture in one of the FourCCs the runtime takes.
Pixel PixelAt(const NDIlib_video_frame_v2_t& frame, const uint8_t* data, int x, int y)
{
    const int64_t stride = frame.line_stride_in_bytes;
    const uint8_t* row = data + stride * y;
    Pixel pixel;
    if (frame.FourCC == NDIlib_FourCC_video_type_UYVY) {
        const uint8_t* pair = row + 4 * (x / 2);
        pixel = {pair[1 + 2 * (x % 2)], pair[0], pair[2]};
    } else if (frame.FourCC == NDIlib_FourCC_video_type_NV12) {
        const uint8_t* chroma = data + stride * frame.yres + stride * (y / 2) + 2 * (x / 2);
        pixel = {row[x], chroma[0], chroma[1]};
    } else {
        const uint8_t* bgra = row + 4 * x;
        uint8_t yuv[3];
        MatrixOf(frame).ToYUV(bgra[2], bgra[1], bgra[0], &yuv[0], &yuv[1], &yuv[2]);
        pixel = {yuv[0], yuv[1], yuv[2]};
    }
    return pixel;
}

bool Near(int value, int target, int tolerance)
{
    return value >= target - tolerance && value <= target + tolerance;
}

// Where the simulated capture device's moving marker (a colour none of its
// bars has) starts on the first row, or -1.
int FindMarker(const NDIlib_video_frame_v2_t& frame, const uint8_t* data)
{
    for (int x = 0; x + 1 < frame.xres; x += 2) {
        const Pixel pixel = PixelAt(frame, data, x, 0);
        if (Near(pixel.u, 60, 12) && Near(pixel.v, 200, 12) && Near(pixel.y, 200, 24))
            return x;
    }
    return -1;
}

// Whether the picture carries the simulated device's second mark: a white
// square of 64 pixels, 64 from the top and right edges of a 1920 x 1080
// picture (in proportion at other sizes).
bool HasSecondMark(const NDIlib_video_frame_v2_t& frame, const uint8_t* data)
{
    const int size = 64 * frame.xres / 1920;
    const int left = frame.xres - 128 * frame.xres / 1920;
    const int top = 64 * frame.yres / 1080;
    const int height = 64 * frame.yres / 1080;
    if (size < 4 || height < 4)
        return false;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            if (PixelAt(frame, data, left + size * (2 * i + 1) / 8, top + height * (2 * j + 1) / 8).y < 220)
                return false;
    return true;
}

// Black on a grid of 16 x 9 points (the pictures of a capture start).
bool LooksBlack(const NDIlib_video_frame_v2_t& frame, const uint8_t* data)
{
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 16; ++i) {
            const Pixel pixel = PixelAt(frame, data, (frame.xres - 1) * i / 15 & ~1, (frame.yres - 1) * j / 8);
            if (pixel.y > 20 || !Near(pixel.u, 128, 4) || !Near(pixel.v, 128, 4))
                return false;
        }
    return true;
}

int64_t PictureBytes(const NDIlib_video_frame_v2_t& frame)
{
    const int64_t rows = frame.FourCC == NDIlib_FourCC_video_type_NV12 ? int64_t{frame.yres} * 3 / 2 : frame.yres;
    return int64_t{frame.line_stride_in_bytes} * rows;
}

void PutLE32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

NDISimOutputWriter* NDISimOutputWriter::FromEnvironment()
{
    return new NDISimOutputWriter();
}

NDISimOutputWriter::~NDISimOutputWriter()
{
    CloseFiles();
    WaitForPNG();
    if (mPNGThread.joinable())
        mPNGThread.detach();
}

void NDISimOutputWriter::QueueLatestPNG(const NDIlib_video_frame_v2_t& frame, const uint8_t* data, int64_t bytes)
{
    const std::shared_ptr<PNGJob> job = mPNG;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        if (job->busy)
            return;
        job->frame = frame;
        // A copy sized for a larger picture (the idle sender's RGBA before a
        // capture's UYVY) would keep all its pages resident.
        if (job->bytes.capacity() > 2 * static_cast<size_t>(bytes))
            std::vector<uint8_t>().swap(job->bytes);
        job->bytes.assign(data, data + bytes);
        job->folder = mFolder;
        job->busy = true;
    }
    job->changed.notify_all();
    if (!mPNGThread.joinable()) {
        // Lives as long as the process: the runtime is never unloaded.
        mPNGThread = std::thread([job] {
            // Named, so that a measure of the engine's threads can leave it out.
            pthread_setname_np(pthread_self(), "ndi_sim_png");
            std::unique_lock<std::mutex> lock(job->mutex);
            for (;;) {
                job->changed.wait(lock, [&job] { return job->busy; });
                lock.unlock();
                WriteLatestPNG(job->frame, job->bytes.data(), job->folder);
                lock.lock();
                job->busy = false;
                job->changed.notify_all();
            }
        });
    }
}

void NDISimOutputWriter::WaitForPNG()
{
    // A writer moved from has no picture of its own.
    if (!mPNG)
        return;
    std::unique_lock<std::mutex> lock(mPNG->mutex);
    mPNG->changed.wait(lock, [this] { return !mPNG->busy; });
}

bool NDISimOutputWriter::Prepare(Clock::time_point now)
{
    const char* folder = std::getenv("PONTARO_NDI_SIM_OUTPUT");
    const std::string wanted = folder != nullptr ? folder : "";
    if (wanted != mFolder) {
        CloseFiles();
        // Everything starts over but the PNG thread and its picture.
        WaitForPNG();
        std::shared_ptr<PNGJob> png = std::move(mPNG);
        std::thread thread = std::move(mPNGThread);
        *this = NDISimOutputWriter();
        mPNG = std::move(png);
        mPNGThread = std::move(thread);
        mFolder = wanted;
        struct stat info {};
        if (!mFolder.empty() && mkdir(mFolder.c_str(), 0755) != 0 &&
            (errno != EEXIST || stat(mFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
            TellFailure(mFolder, errno == EEXIST ? ENOTDIR : errno);
    }
    if (mFolder.empty())
        return false;
    if (!mStarted) {
        mStarted = true;
        mStart = now;
        mLastStatistics = now;
    }
    return true;
}

bool NDISimOutputWriter::Fits(int64_t fileBytes, int64_t bytes, int64_t cap) const
{
    return fileBytes + bytes <= cap && mRecordedBytes + bytes <= kMaxRecordingBytes;
}

void NDISimOutputWriter::CloseFiles()
{
    for (auto& [key, y4m] : mY4MFiles)
        if (y4m.file != nullptr)
            CloseOrTell(y4m.file, y4m.path);
    mY4MFiles.clear();
    for (auto& [key, wav] : mWavFiles)
        if (wav.file != nullptr)
            CloseOrTell(wav.file, wav.path);
    mWavFiles.clear();
    for (LogFile* log : {&mVideoLog, &mAudioLog}) {
        if (log->file != nullptr)
            CloseOrTell(log->file, log->path);
        *log = LogFile{};
    }
}

void NDISimOutputWriter::AppendLog(LogFile& log, const char* name, const char* header, const std::string& line)
{
    if (log.bytes + static_cast<int64_t>(line.size()) > kMaxLogBytes)
        return;
    if (log.file == nullptr) {
        if (log.bytes != 0)
            return;
        log.path = mFolder + "/" + name;
        log.file = OpenOrTell(log.path, "w");
        if (log.file == nullptr) {
            log.bytes = kMaxLogBytes;
            return;
        }
        WriteOrTell(log.file, log.path, header, std::strlen(header));
        log.bytes = static_cast<int64_t>(std::strlen(header));
    }
    WriteOrTell(log.file, log.path, line.data(), line.size());
    log.bytes += static_cast<int64_t>(line.size());
}

void NDISimOutputWriter::WriteVideo(const NDIlib_video_frame_v2_t& frame, const uint8_t* data, int receivers)
{
    const Clock::time_point now = Clock::now();
    if (!Prepare(now))
        return;
    ++mVideosThisSecond;
    ++mVideosTotal;
    // The widest vector code the CPU has, then the upper halves of the
    // vector registers cleared: the library's dispatched hash returns with
    // them in use, and every SSE instruction this thread runs afterwards then
    // waits on them, as does every thread it starts (the PNG thread's deflate
    // took three times as long).
    const uint64_t hash = XXH3_64bits_dispatch(data, static_cast<size_t>(PictureBytes(frame)));
    ClearUpperVectorHalves();
    if (mHasLastPicture && hash == mLastPictureHash) {
        ++mRepeatsThisSecond;
        ++mRepeatsTotal;
    }
    mHasLastPicture = true;
    mLastPictureHash = hash;
    mLastVideoFormat = FourCCText(frame.FourCC) + " " + std::to_string(frame.xres) + "x" +
                       std::to_string(frame.yres) + " at " + std::to_string(frame.frame_rate_N) + "/" +
                       std::to_string(frame.frame_rate_D);
    char line[256];
    std::snprintf(line, sizeof line, "%lld\t%lld\t%s\t%d\t%d\t%016llx\t%d\t%d\n",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now - mStart).count()),
                  static_cast<long long>(frame.timestamp), FourCCText(frame.FourCC).c_str(), frame.xres, frame.yres,
                  static_cast<unsigned long long>(hash), FindMarker(frame, data), HasSecondMark(frame, data) ? 1 : 0);
    AppendLog(mVideoLog, "video.tsv", "arrival_us\ttimestamp\tfourcc\twidth\theight\thash\tmarker_x\tsecond_mark\n",
              line);
    if (!mPictureWritten || now - mLastPicture >= kOnceASecond) {
        mPictureWritten = true;
        mLastPicture = now;
        QueueLatestPNG(frame, data, PictureBytes(frame));
    }
    WriteY4MFrame(frame, data);
    WriteStatistics(now, receivers);
}

void NDISimOutputWriter::WriteAudio(const NDIlib_audio_frame_v2_t& frame, const float* samples, int receivers)
{
    const Clock::time_point now = Clock::now();
    if (!Prepare(now))
        return;
    ++mAudiosThisSecond;
    ++mAudiosTotal;
    const size_t count = static_cast<size_t>(frame.no_samples) * static_cast<size_t>(frame.no_channels);
    const bool silent = std::all_of(samples, samples + count, [](float sample) { return sample == 0.0f; });
    if (silent) {
        ++mSilentThisSecond;
        ++mSilentTotal;
    }
    // A block that does not start where the one before ended (to a sample,
    // and the microseconds the stamps are rounded to).
    const int64_t blockLength = int64_t{frame.no_samples} * 10000000 / frame.sample_rate;
    const int64_t tolerance = std::max<int64_t>(20, 10000000 / frame.sample_rate);
    if (mHasNextAudioTimestamp && std::abs(frame.timestamp - mNextAudioTimestamp) > tolerance) {
        ++mGapsThisSecond;
        ++mGapsTotal;
    }
    mHasNextAudioTimestamp = true;
    mNextAudioTimestamp = frame.timestamp + blockLength;
    const int64_t recordedAt = RecordAudio(frame, samples);
    const int64_t mark = FindSoundMark(frame, samples);
    char line[256];
    std::snprintf(line, sizeof line, "%lld\t%lld\t%d\t%d\t%d\t%d\t%lld\t%lld\n",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now - mStart).count()),
                  static_cast<long long>(frame.timestamp), frame.sample_rate, frame.no_channels, frame.no_samples,
                  silent ? 1 : 0, static_cast<long long>(recordedAt), static_cast<long long>(mark));
    AppendLog(mAudioLog, "audio.tsv",
              "arrival_us\ttimestamp\trate\tchannels\tsamples\tsilent\twav_frame\tsound_mark\n", line);
    WriteStatistics(now, receivers);
}

void NDISimOutputWriter::WriteEvent(const std::string& text)
{
    const Clock::time_point now = Clock::now();
    if (!Prepare(now))
        return;
    const std::string path = mFolder + "/stats.txt";
    if (FILE* file = OpenOrTell(path, "a")) {
        std::fprintf(file, "%.1f s: %s\n", std::chrono::duration<double>(now - mStart).count(), text.c_str());
        CloseOrTell(file, path);
    }
    Flush();
}

void NDISimOutputWriter::Flush()
{
    // A sender's end leaves no half-written picture behind.
    WaitForPNG();
    for (LogFile* log : {&mVideoLog, &mAudioLog})
        if (log->file != nullptr)
            FlushOrTell(log->file, log->path);
}

int64_t NDISimOutputWriter::FindSoundMark(const NDIlib_audio_frame_v2_t& frame, const float* firstChannel)
{
    // The mark is the tone at half its level: it begins after the last loud
    // sample (above 60 % of the decaying peak) before a quiet stretch longer
    // than a zero crossing of the tone takes (5 ms at 48 kHz), and is told
    // when the tone is loud again.
    const int64_t quietSamples = frame.sample_rate / 200;
    int64_t mark = -1;
    for (int i = 0; i < frame.no_samples; ++i) {
        const double level = std::fabs(static_cast<double>(firstChannel[i]));
        mMarkPeak = std::max(level, mMarkPeak * 0.99995);
        if (level > 0.6 * mMarkPeak) {
            if (mMarkQuietRun >= quietSamples && mMarkLastLoud >= 0)
                mark = mMarkLastLoud;
            mMarkQuietRun = 0;
            mMarkLastLoud = frame.timestamp + int64_t{i + 1} * 10000000 / frame.sample_rate;
        } else if (mMarkPeak > 0.01) {
            ++mMarkQuietRun;
        }
    }
    return mark;
}

int64_t NDISimOutputWriter::RecordAudio(const NDIlib_audio_frame_v2_t& frame, const float* samples)
{
    const auto key = std::make_pair(frame.sample_rate, frame.no_channels);
    WavFile& wav = mWavFiles[key];
    const int64_t frameBytes = int64_t{frame.no_channels} * int64_t{sizeof(float)};
    const int64_t blockBytes = int64_t{frame.no_samples} * frameBytes;
    if (!wav.full && wav.file == nullptr) {
        if (Fits(0, kWavHeaderBytes + blockBytes, kMaxAudioFileBytes)) {
            wav.path = mFolder + "/audio-" + std::to_string(frame.sample_rate) + "-" +
                       std::to_string(frame.no_channels) + "ch.wav";
            wav.file = OpenOrTell(wav.path, "w+b");
        }
        if (wav.file != nullptr) {
            UpdateWavHeader(wav, frame.sample_rate, frame.no_channels);
            mRecordedBytes += kWavHeaderBytes;
        } else {
            wav.full = true;
        }
    }
    if (wav.file != nullptr && !Fits(kWavHeaderBytes + wav.dataBytes, blockBytes, kMaxAudioFileBytes)) {
        CloseOrTell(wav.file, wav.path);
        wav.file = nullptr;
        wav.full = true;
    }
    if (wav.file == nullptr)
        return -1;
    const int64_t at = wav.dataBytes / frameBytes;
    // WAV interleaves; the runtime's frame is planar.
    std::vector<float> interleaved(static_cast<size_t>(frame.no_samples) * frame.no_channels);
    for (int s = 0; s < frame.no_samples; ++s)
        for (int c = 0; c < frame.no_channels; ++c)
            interleaved[static_cast<size_t>(s) * frame.no_channels + c] =
                samples[static_cast<size_t>(c) * frame.no_samples + s];
    std::fseek(wav.file, 0, SEEK_END);
    WriteOrTell(wav.file, wav.path, interleaved.data(), interleaved.size() * sizeof(float));
    wav.dataBytes += blockBytes;
    mRecordedBytes += blockBytes;
    UpdateWavHeader(wav, frame.sample_rate, frame.no_channels);
    return at;
}

void NDISimOutputWriter::UpdateWavHeader(WavFile& wav, int sampleRate, int channels)
{
    // RIFF, a format chunk of IEEE float (tag 3, 32 bits), a fact chunk, data.
    uint8_t header[58] = {};
    const uint32_t dataBytes = static_cast<uint32_t>(wav.dataBytes);
    std::memcpy(header, "RIFF", 4);
    PutLE32(header + 4, 50 + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLE32(header + 16, 18);
    header[20] = 3;
    header[22] = static_cast<uint8_t>(channels);
    PutLE32(header + 24, static_cast<uint32_t>(sampleRate));
    PutLE32(header + 28, static_cast<uint32_t>(sampleRate * channels * 4));
    header[32] = static_cast<uint8_t>(channels * 4);
    header[34] = 32;
    std::memcpy(header + 38, "fact", 4);
    PutLE32(header + 42, 4);
    PutLE32(header + 46, dataBytes / static_cast<uint32_t>(channels * 4));
    std::memcpy(header + 50, "data", 4);
    PutLE32(header + 54, dataBytes);
    std::fseek(wav.file, 0, SEEK_SET);
    WriteOrTell(wav.file, wav.path, header, sizeof(header));
    FlushOrTell(wav.file, wav.path);
}

void NDISimOutputWriter::WriteStatistics(Clock::time_point now, int receivers)
{
    // The lines keep to a one-second beat from the first frame. A frame up to
    // half a second early takes the next beat's line, so that pictures sent
    // once a second, a little early or late, each get one.
    if (now < mLastStatistics + kOnceASecond - kStatisticsSlack)
        return;
    const std::string path = mFolder + "/stats.txt";
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_size >= kMaxStatisticsBytes &&
        std::rename(path.c_str(), (mFolder + "/stats.1.txt").c_str()) != 0)
        TellFailure(mFolder + "/stats.1.txt", errno);
    if (FILE* file = OpenOrTell(path, "a")) {
        const double seconds = std::chrono::duration<double>(now - mStart).count();
        std::fprintf(file,
                     "%.1f s: %lld video/s (%lld repeated), %lld audio/s (%lld silent, %lld gaps), "
                     "%lld video (%lld repeated) and %lld audio (%lld silent, %lld gaps) in all, %d receivers, %s\n",
                     seconds, static_cast<long long>(mVideosThisSecond), static_cast<long long>(mRepeatsThisSecond),
                     static_cast<long long>(mAudiosThisSecond), static_cast<long long>(mSilentThisSecond),
                     static_cast<long long>(mGapsThisSecond), static_cast<long long>(mVideosTotal),
                     static_cast<long long>(mRepeatsTotal), static_cast<long long>(mAudiosTotal),
                     static_cast<long long>(mSilentTotal), static_cast<long long>(mGapsTotal), receivers,
                     mLastVideoFormat.empty() ? "no video" : mLastVideoFormat.c_str());
        CloseOrTell(file, path);
    }
    // Lines a check can read while the run goes on.
    Flush();
    mLastStatistics += kOnceASecond;
    // Far behind (no frames for a while): the beat starts again here.
    if (mLastStatistics + kOnceASecond <= now)
        mLastStatistics = now;
    mVideosThisSecond = 0;
    mRepeatsThisSecond = 0;
    mAudiosThisSecond = 0;
    mSilentThisSecond = 0;
    mGapsThisSecond = 0;
}

void NDISimOutputWriter::WriteLatestPNG(const NDIlib_video_frame_v2_t& frame, const uint8_t* data,
                                        const std::string& folder)
{
    const int w = frame.xres;
    const int h = frame.yres;
    const int64_t stride = frame.line_stride_in_bytes;
    const ColorMatrix& matrix = MatrixOf(frame);
    // The bytes a row's pixels come from (NV12 also reads its chroma row).
    const size_t rowBytes = frame.FourCC == NDIlib_FourCC_video_type_BGRA   ? size_t{4} * w
                            : frame.FourCC == NDIlib_FourCC_video_type_UYVY ? size_t{2} * w + (w % 2)
                                                                            : static_cast<size_t>(w);
    const size_t chromaBytes = static_cast<size_t>(2 * ((w + 1) / 2));
    // Converted a row at a time, as it is written: one row of RGB, not a
    // picture's worth asked of the system every second.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * 3);
    const auto convertRow = [&](int y) {
        const uint8_t* row = data + stride * y;
        uint8_t* out = rgb.data();
        // Most rows of a test picture repeat the row above: its pixels are
        // those of the row above, still in the buffer.
        if (y > 0 && std::memcmp(row, row - stride, rowBytes) == 0 &&
            (frame.FourCC != NDIlib_FourCC_video_type_NV12 || y / 2 == (y - 1) / 2 ||
             std::memcmp(data + stride * h + stride * (y / 2), data + stride * h + stride * ((y - 1) / 2),
                         chromaBytes) == 0))
            return;
        if (frame.FourCC == NDIlib_FourCC_video_type_BGRA) {
            for (int x = 0; x < w; ++x) {
                out[3 * x] = row[4 * x + 2];
                out[3 * x + 1] = row[4 * x + 1];
                out[3 * x + 2] = row[4 * x];
            }
        } else if (frame.FourCC == NDIlib_FourCC_video_type_UYVY) {
            // Two pixels share a pair's chroma.
            for (int x = 0; x + 1 < w; x += 2) {
                const uint8_t* pair = row + 2 * x;
                matrix.ToRGB(pair[1], pair[0], pair[2], out + 3 * x);
                matrix.ToRGB(pair[3], pair[0], pair[2], out + 3 * x + 3);
            }
            if (w % 2 != 0) {
                const uint8_t* pair = row + 2 * (w - 1);
                matrix.ToRGB(pair[1], pair[0], pair[2], out + 3 * (w - 1));
            }
        } else {
            const uint8_t* chroma = data + stride * h + stride * (y / 2);
            for (int x = 0; x < w; ++x)
                matrix.ToRGB(row[x], chroma[2 * (x / 2)], chroma[2 * (x / 2) + 1], out + 3 * x);
        }
    };
    const std::string path = folder + "/latest.png";
    const std::string partial = path + ".part";
    FILE* file = OpenOrTell(partial, "wb");
    if (file == nullptr)
        return;
    // The library's own report ("libpng error: Write Error") tells neither
    // the file nor the reason; its errors are told here instead.
    struct Failure {
        int error = 0;
        std::string message;
    } failure;
    const auto failed = [](png_structp png, png_const_charp message) {
        auto* at = static_cast<Failure*>(png_get_error_ptr(png));
        at->error = errno;
        at->message = message != nullptr ? message : "";
        png_longjmp(png, 1);
    };
    const auto warned = [](png_structp, png_const_charp) {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, failed, warned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // The fastest form that still makes a usable file: no row filters,
        // the quickest deflate.
        png_set_filter(png, 0, PNG_FILTER_NONE);
        png_set_compression_level(png, 1);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            convertRow(y);
            png_write_row(png, rgb.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    errno = 0;
    if (std::fclose(file) != 0 && written) {
        written = false;
        failure.error = errno;
    }
    if (!written) {
        TellFailure(partial, failure.error, failure.message.empty() ? "the picture could not be made"
                                                                    : failure.message.c_str());
        std::remove(partial.c_str());
    } else if (std::rename(partial.c_str(), path.c_str()) != 0) {
        TellFailure(path, errno);
    }
}

void NDISimOutputWriter::WriteY4MFrame(const NDIlib_video_frame_v2_t& frame, const uint8_t* data)
{
    const int w = frame.xres;
    const int h = frame.yres;
    const int64_t stride = frame.line_stride_in_bytes;
    const auto key = std::make_tuple(w, h, frame.FourCC);
    Y4MFile& y4m = mY4MFiles[key];
    if (y4m.full)
        return;
    // A capture starts with black pictures; the recording starts with the source.
    if (y4m.file == nullptr && LooksBlack(frame, data))
        return;
    const char* chroma = frame.FourCC == NDIlib_FourCC_video_type_NV12   ? "420jpeg"
                         : frame.FourCC == NDIlib_FourCC_video_type_UYVY ? "422"
                                                                         : "444";
    const size_t pixels = static_cast<size_t>(w) * h;
    static const char kFrameHeader[] = "FRAME\n";
    const size_t planeBytes = frame.FourCC == NDIlib_FourCC_video_type_NV12   ? pixels + 2 * (pixels / 4)
                              : frame.FourCC == NDIlib_FourCC_video_type_UYVY ? pixels * 2
                                                                              : pixels * 3;
    const int64_t frameBytes = static_cast<int64_t>(sizeof kFrameHeader - 1 + planeBytes);
    if (y4m.file == nullptr) {
        // A rate of 0 (a still picture) is written as one frame a second.
        // The samples are limited range (the X field its readers know); the
        // format has no field for the matrix, which follows the size.
        const bool rate = frame.frame_rate_N > 0 && frame.frame_rate_D > 0;
        char header[128];
        const int headerLength = std::snprintf(header, sizeof header,
                                               "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C%s XCOLORRANGE=LIMITED\n", w, h,
                                               rate ? frame.frame_rate_N : 1, rate ? frame.frame_rate_D : 1, chroma);
        if (headerLength > 0 && Fits(0, headerLength + frameBytes, kMaxVideoFileBytes)) {
            y4m.path = mFolder + "/video-" + std::to_string(w) + "x" + std::to_string(h) + "-" +
                       FourCCText(frame.FourCC) + ".y4m";
            y4m.file = OpenOrTell(y4m.path, "wb");
        }
        if (y4m.file == nullptr) {
            y4m.full = true;
            return;
        }
        WriteOrTell(y4m.file, y4m.path, header, static_cast<size_t>(headerLength));
        y4m.bytes = headerLength;
        mRecordedBytes += headerLength;
    }
    // Whole frames only: the file ends at the last one that fits.
    if (!Fits(y4m.bytes, frameBytes, kMaxVideoFileBytes)) {
        CloseOrTell(y4m.file, y4m.path);
        y4m.file = nullptr;
        y4m.full = true;
        return;
    }
    y4m.bytes += frameBytes;
    mRecordedBytes += frameBytes;
    FILE* const file = y4m.file;
    WriteOrTell(file, y4m.path, kFrameHeader, sizeof kFrameHeader - 1);
    if (frame.FourCC == NDIlib_FourCC_video_type_NV12) {
        for (int y = 0; y < h; ++y)
            WriteOrTell(file, y4m.path, data + stride * y, static_cast<size_t>(w));
        std::vector<uint8_t> u(pixels / 4), v(pixels / 4);
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const uint8_t* at = data + stride * h + stride * y + 2 * x;
                u[static_cast<size_t>(y) * (w / 2) + x] = at[0];
                v[static_cast<size_t>(y) * (w / 2) + x] = at[1];
            }
        WriteOrTell(file, y4m.path, u.data(), u.size());
        WriteOrTell(file, y4m.path, v.data(), v.size());
    } else if (frame.FourCC == NDIlib_FourCC_video_type_UYVY) {
        std::vector<uint8_t> planes(pixels * 2);
        uint8_t* yPlane = planes.data();
        uint8_t* uPlane = yPlane + pixels;
        uint8_t* vPlane = uPlane + pixels / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x) {
                const uint8_t* at = data + stride * y + 4 * x;
                const size_t i = static_cast<size_t>(y) * w + 2 * x;
                yPlane[i] = at[1];
                yPlane[i + 1] = at[3];
                uPlane[i / 2] = at[0];
                vPlane[i / 2] = at[2];
            }
        WriteOrTell(file, y4m.path, planes.data(), planes.size());
    } else {
        std::vector<uint8_t> planes(pixels * 3);
        const ColorMatrix& matrix = MatrixOf(frame);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* at = data + stride * y + 4 * x;
                const size_t i = static_cast<size_t>(y) * w + x;
                matrix.ToYUV(at[2], at[1], at[0], &planes[i], &planes[pixels + i], &planes[2 * pixels + i]);
            }
        WriteOrTell(file, y4m.path, planes.data(), planes.size());
    }
    FlushOrTell(file, y4m.path);
}
