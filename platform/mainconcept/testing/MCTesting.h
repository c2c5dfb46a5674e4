#pragma once

// Test controls of the codec library stand-in: which backend new streams and
// encoders take, the scripts of the scripted backend and what it was asked.

#include <cstdint>
#include <map>
#include <vector>

namespace MCTesting {

enum class Backend { LibAVCodec, Scripted };

// Taken by streams and encoders opened from now on (LibAVCodec at start).
void SetBackend(Backend backend);
Backend GetBackend();

// One picture of the scripted AVC decoder.
struct H264Picture {
    bool frameDescription = true;
    int32_t width = 64, height = 36, aspectCode = 1, rateCode = 5;
    int32_t aspectH = 0, aspectV = 0, rateNum = 0, rateDen = 0;
    bool pictureDescription = true;
    int32_t pictureType = 1, fieldOrder = 0, progressive = 1;
    uint32_t renderStatus = 0;
    bool timestamp = true;
};

struct H264Script {
    // Status answered for an information id (0 when absent).
    std::map<uint32_t, uint32_t> status;
    // A picture is ready after this many feeds; 0 never.
    int feedsPerPicture = 1;
    // Bytes a feed consumes at most; -1 all.
    int64_t maxConsume = -1;
    // Pictures in order; the last repeats.
    std::vector<H264Picture> pictures{H264Picture{}};
    // Pictures the drain gives out, one per drain call.
    int heldPictures = 0;
    // Added to every state word.
    uint32_t stateBits = 0;
};

struct H264Call {
    uint32_t id;
    uint32_t value;
    uint32_t size;
};

struct H264Log {
    int opens = 0, finishes = 0, releases = 0, drains = 0;
    // Ready pictures that the next feed replaced before they were rendered.
    int abandoned = 0;
    std::vector<H264Call> calls;
    std::vector<std::vector<uint8_t>> renders; // 88-byte requests
    std::vector<uint32_t> renderValues;
    std::vector<int64_t> timestampsIn;
    uint64_t fedBytes = 0;
};

struct AacDecoderScript {
    uint32_t configurationStatus = 0;
    // Decoded bytes of each ready frame (a ramp of 16-bit values).
    uint32_t decodedBytes = 4096;
    uint32_t sampleRate = 48000, channels = 2;
    bool description = true;
    // Status word after a feed with input.
    uint32_t status = 1;
    // Bytes a feed consumes at most; -1 all.
    int64_t maxConsume = -1;
    int heldFrames = 0;
};

struct AacDecoderLog {
    int opens = 0, finishes = 0, releases = 0, resets = 0, drains = 0;
    std::vector<std::vector<uint8_t>> configurations; // 128-byte records
    std::vector<uint32_t> feeds;                       // byte counts, 0 for a drain
};

struct AacEncoderScript {
    int32_t checkStatus = 0;
    bool newFails = false;
    int32_t initStatus = 0;
    int32_t putStatus = 0;
    uint32_t frameBytes = 8;
    // Frames held back until Done.
    int heldFrames = 1;
};

struct AacEncoderLog {
    int news = 0, dones = 0, frees = 0;
    std::vector<std::vector<uint8_t>> settings; // 1252-byte records at New
    std::vector<uint32_t> puts;                 // byte counts
    int32_t lastCheckRate = 0;
};

// Scripts apply to what is opened after the call; logs gather from every
// scripted stream and encoder.
void SetH264Script(const H264Script& script);
void SetAacDecoderScript(const AacDecoderScript& script);
void SetAacEncoderScript(const AacEncoderScript& script);
H264Log GetH264Log();
AacDecoderLog GetAacDecoderLog();
AacEncoderLog GetAacEncoderLog();
// Default scripts, empty logs, LibAVCodec backend.
void Reset();

} // namespace MCTesting
