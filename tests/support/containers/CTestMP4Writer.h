#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/core/KTAVFile.h"

// Drives the MP4 writer as the multiplexer does: the fixture streams cut into
// what an encoder delivers (H.264 or HEVC access units with 4-byte start
// codes, ADTS frames), written as compressed buffers in time order.
class CTestMP4Writer {
public:
    using Bytes = std::vector<uint8_t>;

    struct Stream {
        std::vector<Bytes> units;   // access units or ADTS frames
        int64_t frameDuration = 0;  // microseconds
    };

    struct Recording {
        std::string video;  // fixture path or empty
        bool hevc = false;
        std::string audio;
        int repeat = 1;
        int32_t trackSelection = 1;
        // Audio frames left out at the end (a recording short of audio).
        size_t audioDropped = 0;
        // Presentation times (microseconds) of the access units in decoding
        // order, as an encoder stamps them; empty: the decoding times.
        std::vector<int64_t> videoTimes;
        // The file the writer writes through; a plain KTAVFile when empty.
        std::function<std::shared_ptr<KTAVFile>()> makeFile;
        // The writer's room for a 'moov' at the start (SetMoovRoom).
        uint32_t moovRoom = 0;
    };

    struct Written {
        uint64_t videoFrames = 0;
        uint64_t audioFrames = 0;
        int64_t frameDuration = 0;
        std::vector<Bytes> videoUnits;  // as written
        int refused = 0;                // buffers the writer did not take
        // Sizes of the samples the writer took: access units, and AAC
        // payloads without their ADTS headers.
        std::vector<size_t> videoTaken;
        std::vector<size_t> audioTaken;
        uint64_t mediaStart = 0;
        uint64_t payload = 0;
    };

    static Stream VideoUnits(const std::string& path, bool hevc);
    static Stream AudioFrames(const std::string& path);
    // A buffer from the RAM pool (made on first use) with the time stamp.
    static KTAVCompressedDataPtr MakeBuffer(const Bytes& bytes, int64_t timestamp, int32_t codecType);
    // Writes the recording into a new file at path, video and audio
    // interleaved by time, and closes the writer.
    static Written WriteRecording(const std::string& path, const Recording& recording);
};
