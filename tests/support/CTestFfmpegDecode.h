#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A stream through the ffmpeg command line, for tests that compare our
// pictures with its.
class CTestFfmpegDecode {
public:
    // The pictures of an H.264 elementary stream as planar 4:2:0 bytes, one
    // thread, every frame passed through; errors gets what ffmpeg reported
    // while decoding. The stream is written to a temporary folder named after
    // folderPrefix. Fails the test when ffmpeg does not finish cleanly.
    // plainCode: ffmpeg's plain C code only (no vector code), whose sums
    // never saturate.
    static std::vector<uint8_t> H264ToYuv420(const std::vector<uint8_t>& stream, const std::string& folderPrefix,
                                             std::string& errors, bool plainCode = false);
    // The same pictures, without asking ffmpeg for its errors.
    static std::vector<uint8_t> H264ToYuv420(const std::vector<uint8_t>& stream, const std::string& folderPrefix);

private:
    // errors, when given, gets ffmpeg's report first.
    static std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, const std::string& folderPrefix,
                                       std::string* errors, bool plainCode);
};
