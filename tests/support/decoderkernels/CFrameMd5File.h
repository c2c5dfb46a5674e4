#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A framemd5 listing as ffmpeg prints it ("-f framemd5"): header lines
// "#key: value", the column line, then one line per frame with stream,
// dts, pts, duration, size and the MD5 of the frame's bytes.
class CFrameMd5File {
public:
    struct Frame {
        int stream = 0;
        int64_t dts = 0;
        int64_t pts = 0;
        int64_t duration = 0;
        int64_t size = 0;
        std::string md5;  // 32 lower-case hex digits
    };

    // The header ffmpeg writes for one raw video stream ("#software" left out).
    static CFrameMd5File ForRawVideo(int width, int height, std::string_view timeBase = "1/25",
                                     std::string_view sampleAspect = "0/1");
    // Reads a listing; on failure answers nothing and says why in error.
    static std::optional<CFrameMd5File> Parse(std::string_view text, std::string* error = nullptr);
    static std::optional<CFrameMd5File> Load(const std::string& path, std::string* error = nullptr);
    // MD5 of bytes through OpenSSL's EVP interface, as lower-case hex.
    static std::string Md5Hex(std::span<const uint8_t> bytes);

    // Appends a frame; dts and pts are its index, its duration 1.
    void AddFrame(std::span<const uint8_t> bytes, int stream = 0);
    void AddFrame(const Frame& frame) { mFrames.push_back(frame); }
    std::string ToString() const;

    // Header lines in order, key without '#' ("tb 0", "dimensions 0").
    std::vector<std::pair<std::string, std::string>>& Header() { return mHeader; }
    const std::vector<std::pair<std::string, std::string>>& Header() const { return mHeader; }
    // The value of a header key, or nothing.
    std::optional<std::string> HeaderValue(std::string_view key) const;
    const std::vector<Frame>& Frames() const { return mFrames; }

private:
    std::vector<std::pair<std::string, std::string>> mHeader;
    std::vector<Frame> mFrames;
};
