#pragma once

#include "tests/support/decoderkernels/mpegvideohost/MpegHostRecords.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The reference decodes of a committed MPEG video fixture, made again on
// demand by the oracle decoders and checked frame by frame against the
// committed listing (<fixture base>.ffmpeg.framemd5 or .mpeg2dec.framemd5)
// before use, so that a drifting decoder is noticed rather than trusted.
// ffmpeg decodes bit-exactly with the simple IDCT; mpeg2dec with its C code,
// whose PGM frames (chroma planes side by side below luma) become planes.
class CMpegFixtureDecodes {
public:
    enum class Decoder { Ffmpeg, Mpeg2dec };

    static bool Available(Decoder decoder);
    // Frames in display order (displayIndex 0, 1, ...), or nothing with the reason in error.
    static std::optional<std::vector<MpegDecodedFrame>> Decode(const std::string& streamPath, Decoder decoder,
                                                               std::string* error = nullptr);
    // ffmpeg's bit-exact decode of any stream (a synthetic one, say): planar frames in display
    // order, one after another; nothing when ffmpeg fails or reports an error in the stream.
    static std::optional<std::vector<uint8_t>> FfmpegRawVideo(std::span<const uint8_t> stream,
                                                              std::string* error = nullptr);
    // mpeg2dec's decode of any 4:2:0 stream in the same form: planar frames in display order.
    static std::optional<std::vector<uint8_t>> Mpeg2decRawVideo(std::span<const uint8_t> stream,
                                                                std::string* error = nullptr);
};
