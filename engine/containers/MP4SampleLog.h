#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/core/KTAVResult.h"

namespace KTAV_MP4 {

// "<path>.tables": what a recording has written so far, so that a recording
// whose process died before its 'moov' was written can be finished. A header
// (magic, track selection, video codec, offset of the media data), then
// records of 20 bytes: the audio configuration once it is known, and one
// record per sample (track, file offset, size, sync flag), each with a CRC-32.
// The writer appends records and flushes them about once a second.
class MP4SampleLog {
public:
    struct Sample {
        uint8_t track = 0;  // 1 video, 2 audio
        bool sync = false;
        uint64_t offset = 0;
        uint32_t size = 0;
    };
    struct Contents {
        int32_t trackSelection = 1;
        uint32_t videoCodec = 0;
        uint64_t mediaStart = 0;
        AdtsHeader audioConfiguration;
        std::vector<Sample> samples;
    };

    MP4SampleLog() = default;
    ~MP4SampleLog();
    MP4SampleLog(const MP4SampleLog&) = delete;
    MP4SampleLog& operator=(const MP4SampleLog&) = delete;

    static std::string GetLogPath(const std::string& path);

    KTAVResult Open(const std::string& path, int32_t trackSelection, uint32_t videoCodec, uint64_t mediaStart);
    void AddAudioConfiguration(const AdtsHeader& header);
    void AddSample(uint8_t track, uint64_t offset, uint32_t size, bool sync);
    // Hands what is buffered to the file when a second has passed (always
    // with force).
    void Flush(bool force);
    // Closes and deletes the log (after a successful finalisation).
    void Remove();
    void Close();
    bool IsOpen() const { return mFile != nullptr; }

    // Reads a log; a torn or damaged last record ends the list. ErrNotFound
    // without a log, ErrInvalidFormat for a header that is not one.
    static KTAVResult Read(const std::string& path, Contents& contents);

private:
    void Append(const uint8_t* record);

    FILE* mFile = nullptr;
    std::string mLogPath;
    std::vector<uint8_t> mPending;
    int64_t mLastFlush = 0;
};

}  // namespace KTAV_MP4
