/*
 * Decodes an H.264 stream to raw yuv420p bytes by writing it to a temporary folder and running the
 * ffmpeg command line tool on the file. Both public overloads go through Decode; the one with an
 * error string also collects the decoder's messages in a separate step.
 */
#include "tests/support/CTestFfmpegDecode.h"

#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

std::vector<uint8_t> CTestFfmpegDecode::H264ToYuv420(const std::vector<uint8_t>& stream,
                                                     const std::string& folderPrefix, std::string& errors,
                                                     bool plainCode)
{
    return Decode(stream, folderPrefix, &errors, plainCode);
}

std::vector<uint8_t> CTestFfmpegDecode::H264ToYuv420(const std::vector<uint8_t>& stream,
                                                     const std::string& folderPrefix)
{
    return Decode(stream, folderPrefix, nullptr, false);
}

std::vector<uint8_t> CTestFfmpegDecode::Decode(const std::vector<uint8_t>& stream, const std::string& folderPrefix,
                                               std::string* errors, bool plainCode)
{
    // Stays in scope until the end, as the tool reads the stream by its path.
    CTestTemporaryFolder folder(folderPrefix);
    const std::string path = folder.Path("stream.264");
    CTestMediaTools::WriteFile(path, stream);
    if (errors != nullptr)
        *errors = CTestMediaTools::DecodeErrors(path, "h264");
    int status = 0;
    // Passthrough keeps ffmpeg from repeating or dropping frames to hold a rate, and -cpuflags 0
    // turns off its processor-specific code.
    const std::string frames = CTestMediaTools::Run(std::string("ffmpeg -v error -nostdin ") +
                                                        (plainCode ? "-cpuflags 0 " : "") + "-threads 1 -f h264 -i '" + path +
                                                        "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -",
                                                    status);
    // A failed run is reported without stopping, and the bytes received so far are still returned.
    EXPECT_EQ(status, 0);
    return std::vector<uint8_t>(frames.begin(), frames.end());
}
