#pragma once

// ffmpeg's single-threaded decode of a written stream, every frame as 4:2:0
// samples one after the other: the reference the writer-slice tests compare
// their decodes with.
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> FfmpegFrames(const std::vector<uint8_t>& stream)
{
    CTestTemporaryFolder folder("h264-front-writer");
    const std::string path = folder.Path("stream.264");
    CTestMediaTools::WriteFile(path, stream);
    int status = 0;
    const std::string frames = CTestMediaTools::Run("ffmpeg -v error -nostdin -threads 1 -f h264 -i '" + path +
                                                        "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -",
                                                    status);
    EXPECT_EQ(status, 0);
    return {frames.begin(), frames.end()};
}
