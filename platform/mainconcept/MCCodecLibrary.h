#pragma once

// The codec library's C entry points for the AVC decoder, the AAC decoder
// and the AAC encoder, with the records and byte offsets the engine relies on.

#include <cstddef>
#include <cstdint>

extern "C" {

// Asked by name for the functions a stream uses for its messages and memory;
// answers an untyped function pointer or null.
typedef void* (*MCResourceCallback)(const char* name);
typedef void* (*MCMemAlloc)(size_t size);
typedef void (*MCMemFree)(void* block);

struct MCStream;

// Feed: bytes in (null and 0 drain), bytes consumed out.
typedef uint32_t (*MCStreamFeed)(MCStream* stream, const uint8_t* bytes, uint32_t count);
// Information by numeric id: a 32-bit status, or a state word for the
// state ids.
typedef uint32_t (*MCStreamInfo)(MCStream* stream, uint32_t value, uint32_t id, void* pointer, uint32_t size);
typedef void (*MCStreamFinish)(MCStream* stream, int32_t abort);
typedef void (*MCStreamRelease)(MCStream* stream);
typedef void (*MCStreamUnused)(void);

// Nine entries; the engine calls the 4th, 6th, 8th and 9th.
struct MCStreamTable {
    MCStreamUnused reserved0;
    MCStreamUnused reserved1;
    MCStreamUnused reserved2;
    MCStreamFeed feed;
    MCStreamUnused reserved4;
    MCStreamInfo info;
    MCStreamUnused reserved6;
    MCStreamFinish finish;
    MCStreamRelease release;
};

struct MCStream {
    const MCStreamTable* table;
    void* state;
    MCMemFree memFree;
};

MCStream* open_h264in_Video_stream_ex(MCResourceCallback callback, long reserved1, long reserved2);
MCStream* open_AACin_Audio_stream_ex(MCResourceCallback callback, long reserved1, long reserved2);

// The AAC encoder.
enum { kMCAacEncoderSettingsSize = 1252, kMCAacOutputStreamSize = 112 };

typedef uint8_t* (*MCOutputRequest)(void* record, uint32_t size);
typedef uint32_t (*MCOutputConfirm)(void* record, uint32_t count);
typedef uint32_t (*MCOutputAuxInfo)(void* record, uint32_t offset, uint32_t id, void* info, uint32_t size);

int32_t fhgAacOutAudioDefaults(void* settings, int32_t preset);
int32_t fhgAacOutAudioChkSettings(void* reserved, void* settings, int32_t profile, int32_t sampleRate,
                                  int32_t mode, int32_t options);
void* fhgAacOutAudioNew(void* reserved, void* settings, int32_t options, int32_t cpu, int32_t sampleRate);
int32_t fhgAacOutAudioInit(void* instance, void* outputStream);
int32_t fhgAacOutAudioPutBytes(void* instance, const uint8_t* samples, uint32_t size);
int32_t fhgAacOutAudioDone(void* instance, int32_t abort);
void fhgAacOutAudioFree(void* instance);

} // extern "C"

static_assert(offsetof(MCStreamTable, feed) == 24, "feed entry");
static_assert(offsetof(MCStreamTable, info) == 40, "information entry");
static_assert(offsetof(MCStreamTable, finish) == 56, "finish entry");
static_assert(offsetof(MCStreamTable, release) == 64, "release entry");

// Information ids of the AVC decoder.
enum : uint32_t {
    kMCH264Open = 0x10000,
    kMCH264SkipMode = 0x10001,
    kMCH264Options = 0x10002,
    kMCH264Render = 0x10007,
    kMCH264TimestampIn = 0x10008,
    kMCH264TimestampOut = 0x10009,
    kMCH264Reset = 0x1000C,
    kMCH264PictureDescription = 0x1000F,
    kMCH264State = 0x10010,
    kMCH264FrameDescription = 0x10014,
    kMCH264LoopFilter = 0x10085,
    kMCH264CPUCount = 0x101B5,
    kMCH264SMPMode = 0x101B7,
};

// State word bits of the AVC decoder.
enum : uint32_t {
    kMCH264StateFailed = 0x2,
    kMCH264StatePictureReady = 0x200000 | 0x400000,
};

// Information ids and status bits of the AAC decoder.
enum : uint32_t {
    kMCAacOutput = 0x10001,
    kMCAacStatus = 0x10003,
    kMCAacDescription = 0x10006,
    kMCAacReset = 0x1000C,
    kMCAacConfiguration = 0x10202,
    kMCAacStatusFrameReady = 0x1,
    kMCAacStatusFailed = 0x2,
};

// The AAC encoder's per-frame time information (16 bytes: a word, then the
// time on the 27 MHz clock).
enum : uint32_t { kMCAacAuxFrameTime = 0xF0002 };

// Byte offsets of the records.
namespace MCRecord {
// AVC frame description (48 bytes).
constexpr size_t kFrameWidth = 0, kFrameHeight = 4, kFrameAspectCode = 8, kFrameRateCode = 12, kFrameAspectH = 28,
                 kFrameAspectV = 32, kFrameRateNum = 36, kFrameRateDen = 40, kFrameSize = 48;
// AVC picture description (160 bytes).
constexpr size_t kPictureType = 4, kPictureFieldOrder = 56, kPictureProgressive = 88, kPictureSize = 160;
// AVC render request (88 bytes).
constexpr size_t kRenderWidth = 0, kRenderHeight = 4, kRenderFourCC = 8, kRenderPlane0 = 16, kRenderPlane1 = 24,
                 kRenderPlane2 = 32, kRenderStride0 = 48, kRenderStride1 = 52, kRenderStride2 = 56, kRenderSize = 88;
// AAC decoder configuration (128 bytes) and stream description (64 bytes).
constexpr size_t kAacBitStreamFormat = 0, kAacMaxChannels = 64, kAacOutputFormat = 68, kAacDecodeHE = 72,
                 kAacSilenceOnError = 76, kAacConfigurationSize = 128;
constexpr size_t kAacDescriptionRate = 4, kAacDescriptionChannels = 8, kAacDescriptionSize = 64;
// AAC encoder settings (1252 bytes) and output stream (112 bytes).
constexpr size_t kEncChannels = 0, kEncBitrateCode = 12, kEncStartTime = 36, kEncClock = 44;
constexpr size_t kOutRequest = 8, kOutConfirm = 16, kOutAuxInfo = 40, kOutOwner = 104;
} // namespace MCRecord
