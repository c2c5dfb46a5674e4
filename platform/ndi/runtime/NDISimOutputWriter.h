#pragma once

#include "platform/ndi/NDIlib.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>

// What the stand-in runtime writes for a person to look at, into the folder
// that PONTARO_NDI_SIM_OUTPUT names (read at every frame; nothing without
// it): the newest picture as "latest.png" once a second, one statistics
// line a second in "stats.txt" (kept below 1 MiB, the older lines in
// "stats.1.txt"), and the first frames of each format as Y4M video, a file
// per size and FourCC, and 32-bit float WAV audio, a file per rate and
// channel count. The recordings are bounded by bytes, so that no run can
// fill the disk: a file takes whole frames or blocks while it stays within
// its cap (kMaxVideoFileBytes, kMaxAudioFileBytes) and all of them together
// within kMaxRecordingBytes; then it is closed and not written again.
// Called with the recorder's lock held.
class NDISimOutputWriter {
public:
    static constexpr int64_t kMaxVideoFileBytes = int64_t{160} << 20;
    static constexpr int64_t kMaxAudioFileBytes = int64_t{16} << 20;
    static constexpr int64_t kMaxRecordingBytes = int64_t{400} << 20;

    static NDISimOutputWriter* FromEnvironment();
    ~NDISimOutputWriter();

    void WriteVideo(const NDIlib_video_frame_v2_t& frame, const uint8_t* data, int receivers);
    // samples: the planes packed one after the other.
    void WriteAudio(const NDIlib_audio_frame_v2_t& frame, const float* samples, int receivers);

private:
    using Clock = std::chrono::steady_clock;
    struct WavFile {
        FILE* file = nullptr;
        int64_t dataBytes = 0;
        bool full = false;
    };
    struct Y4MFile {
        FILE* file = nullptr;
        int64_t bytes = 0;
        bool full = false;
    };

    NDISimOutputWriter() = default;
    // False without a folder; starts over when the folder changed.
    bool Prepare(Clock::time_point now);
    // True when bytes more keep a file at fileBytes within cap and all
    // recordings within kMaxRecordingBytes.
    bool Fits(int64_t fileBytes, int64_t bytes, int64_t cap) const;
    void CloseFiles();
    void WriteStatistics(Clock::time_point now, int receivers);
    void WriteLatestPNG(const NDIlib_video_frame_v2_t& frame, const uint8_t* data);
    void WriteY4MFrame(const NDIlib_video_frame_v2_t& frame, const uint8_t* data);
    static void UpdateWavHeader(WavFile& wav, int sampleRate, int channels);

    std::string mFolder;
    bool mStarted = false;
    Clock::time_point mStart;
    Clock::time_point mLastPicture;
    Clock::time_point mLastStatistics;
    bool mPictureWritten = false;
    int64_t mVideosThisSecond = 0;
    int64_t mAudiosThisSecond = 0;
    int64_t mVideosTotal = 0;
    int64_t mAudiosTotal = 0;
    std::string mLastVideoFormat;
    int64_t mRecordedBytes = 0;
    std::map<std::tuple<int, int, uint32_t>, Y4MFile> mY4MFiles;
    std::map<std::pair<int, int>, WavFile> mWavFiles;
};
