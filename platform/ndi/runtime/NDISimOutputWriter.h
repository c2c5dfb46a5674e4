#pragma once

#include "platform/ndi/NDIlib.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

// What the stand-in runtime writes for a person, or a check, to look at,
// into the folder that PONTARO_NDI_SIM_OUTPUT names (read at every frame;
// nothing without it):
// - "latest.png": the newest picture, once a second (drawn and written on
//   a thread of its own, so that the sender's call does not wait for it);
// - "stats.txt": a line a second (kept below 1 MiB, the older lines in
//   "stats.1.txt") with the pictures, the repeated ones (the same bytes as
//   the picture before), the sound blocks, the silent ones and the gaps in
//   the sound's time stamps, and a line for each sender made or destroyed;
// - "video.tsv" and "audio.tsv": a line for every picture and sound block,
//   with its arrival, its time stamp and what it holds (a fingerprint of the
//   picture's bytes, where the simulated device's marker and second mark
//   are; the block's place in the sound recording, and the start of the
//   simulated device's second mark that ended in it, also past the
//   recording's cap), kept below
//   kMaxLogBytes each;
// - the first frames of each format as Y4M video, a file per size and
//   FourCC, from the first picture that is not black on; and the sound as
//   32-bit float WAV audio, a file per rate and channel count.
// A frame tells no colorimetry: its Y'CbCr is read and written as BT.709
// above 576 lines and BT.601 at standard definition, limited range.
// A file or the folder that cannot be made or written is told on standard
// error, once per file and reason, with its path and the reason; the frames
// go on being taken.
// The recordings are bounded by bytes, so that no run can fill the disk: a
// file takes whole frames or blocks while it stays within its cap
// (kMaxVideoFileBytes, kMaxAudioFileBytes) and all of them together within
// kMaxRecordingBytes; then it is closed and not written again.
// Called with the recorder's lock held.
class NDISimOutputWriter {
public:
    static constexpr int64_t kMaxVideoFileBytes = int64_t{160} << 20;
    // About 11 minutes of 48 kHz stereo.
    static constexpr int64_t kMaxAudioFileBytes = int64_t{256} << 20;
    static constexpr int64_t kMaxRecordingBytes = int64_t{640} << 20;
    static constexpr int64_t kMaxLogBytes = int64_t{64} << 20;

    static NDISimOutputWriter* FromEnvironment();
    ~NDISimOutputWriter();

    void WriteVideo(const NDIlib_video_frame_v2_t& frame, const uint8_t* data, int receivers);
    // samples: the planes packed one after the other.
    void WriteAudio(const NDIlib_audio_frame_v2_t& frame, const float* samples, int receivers);
    // Puts out the lines written so far (a sender went).
    void Flush();
    // A line in "stats.txt" for an event: a sender made or destroyed.
    void WriteEvent(const std::string& text);

private:
    using Clock = std::chrono::steady_clock;
    struct WavFile {
        FILE* file = nullptr;
        std::string path;
        int64_t dataBytes = 0;
        bool full = false;
    };
    struct LogFile {
        FILE* file = nullptr;
        std::string path;
        int64_t bytes = 0;
    };
    struct Y4MFile {
        FILE* file = nullptr;
        std::string path;
        int64_t bytes = 0;
        bool full = false;
    };

    NDISimOutputWriter() = default;
    // Starting over in another folder (Prepare) moves a fresh writer in.
    NDISimOutputWriter& operator=(NDISimOutputWriter&&) = default;
    // False without a folder; starts over when the folder changed.
    bool Prepare(Clock::time_point now);
    // True when bytes more keep a file at fileBytes within cap and all
    // recordings within kMaxRecordingBytes.
    bool Fits(int64_t fileBytes, int64_t bytes, int64_t cap) const;
    void CloseFiles();
    void WriteStatistics(Clock::time_point now, int receivers);
    // Hands a copy of the picture to the PNG thread, unless it is still busy.
    void QueueLatestPNG(const NDIlib_video_frame_v2_t& frame, const uint8_t* data, int64_t bytes);
    // Waits until the PNG thread has written what it was given.
    void WaitForPNG();
    // The PNG thread's picture, written as "latest.png" in folder.
    struct PNGJob {
        std::mutex mutex;
        std::condition_variable changed;
        bool busy = false;
        NDIlib_video_frame_v2_t frame{};
        std::vector<uint8_t> bytes;
        std::string folder;
    };
    static void WriteLatestPNG(const NDIlib_video_frame_v2_t& frame, const uint8_t* data, const std::string& folder);
    void WriteY4MFrame(const NDIlib_video_frame_v2_t& frame, const uint8_t* data);
    // Appends the sound block to its WAV file; answers the frame index at
    // which it starts there, or -1 when it is not recorded.
    int64_t RecordAudio(const NDIlib_audio_frame_v2_t& frame, const float* samples);
    static void UpdateWavHeader(WavFile& wav, int sampleRate, int channels);
    // The stamp (100 ns) where a second mark of the simulated device began,
    // told by the block in which the mark ends, or -1.
    int64_t FindSoundMark(const NDIlib_audio_frame_v2_t& frame, const float* firstChannel);
    // Appends a line (with its header line first) while the log stays
    // within kMaxLogBytes.
    void AppendLog(LogFile& log, const char* name, const char* header, const std::string& line);

    std::string mFolder;
    std::shared_ptr<PNGJob> mPNG = std::make_shared<PNGJob>();
    std::thread mPNGThread;
    bool mStarted = false;
    Clock::time_point mStart;
    Clock::time_point mLastPicture;
    Clock::time_point mLastStatistics;
    bool mPictureWritten = false;
    int64_t mVideosThisSecond = 0;
    int64_t mRepeatsThisSecond = 0;
    int64_t mAudiosThisSecond = 0;
    int64_t mSilentThisSecond = 0;
    int64_t mGapsThisSecond = 0;
    int64_t mVideosTotal = 0;
    int64_t mRepeatsTotal = 0;
    int64_t mAudiosTotal = 0;
    int64_t mSilentTotal = 0;
    int64_t mGapsTotal = 0;
    // The fingerprint of the picture before, for repeats.
    bool mHasLastPicture = false;
    uint64_t mLastPictureHash = 0;
    // The time stamp (100 ns) at which the next sound block should start.
    bool mHasNextAudioTimestamp = false;
    int64_t mNextAudioTimestamp = 0;
    // The second mark in the sound (the first channel): the tone's peak,
    // decaying, the samples since it was last loud and the stamp then.
    double mMarkPeak = 0.0;
    int64_t mMarkQuietRun = 0;
    int64_t mMarkLastLoud = -1;
    LogFile mVideoLog;
    LogFile mAudioLog;
    std::string mLastVideoFormat;
    int64_t mRecordedBytes = 0;
    std::map<std::tuple<int, int, uint32_t>, Y4MFile> mY4MFiles;
    std::map<std::pair<int, int>, WavFile> mWavFiles;
};
