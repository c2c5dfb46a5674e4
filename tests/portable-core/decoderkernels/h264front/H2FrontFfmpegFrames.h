#pragma once

// ffmpeg's single-threaded decode of a written stream, every frame as 4:2:0
// samples one after the other: the reference the writer-slice tests compare
// their decodes with.
#include "tests/support/CTestFfmpegDecode.h"

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> FfmpegFrames(const std::vector<uint8_t>& stream)
{
    return CTestFfmpegDecode::H264ToYuv420(stream, "h264-front-writer");
}
