/*
 * Converts between framemd5 text and a list of header pairs and frames, and computes the MD5
 * hashes for frames added from raw bytes. Load reads a file and hands its text to Parse, which
 * goes through header lines, the column line and frame lines in that order and gives up at the
 * first line that does not fit. ToString writes the same three sections back from the two member
 * lists.
 */
#include "tests/support/decoderkernels/CFrameMd5File.h"

#include <openssl/evp.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

constexpr std::string_view kColumns = "#stream#, dts,        pts, duration,     size, hash";

// Stores the reason only if the caller passed somewhere to put it.
bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

bool ParseFrameLine(const std::string& line, CFrameMd5File::Frame& frame)
{
    char hash[65] = {};
    int used = 0;
    // The width of 64 keeps the hash inside its 65-byte array with the terminator. %n does not
    // count towards sscanf's result, so six means that all fields were read and used is set.
    if (std::sscanf(line.c_str(), "%d , %" SCNd64 " , %" SCNd64 " , %" SCNd64 " , %" SCNd64 " , %64s%n",
                    &frame.stream, &frame.dts, &frame.pts, &frame.duration, &frame.size, hash, &used) != 6)
        return false;
    frame.md5 = hash;
    // Rejects trailing text as well as a hash of the wrong length; a hash beyond 64 characters
    // leaves a rest in the line and fails here too.
    if (line.find_first_not_of(" \t\r", size_t(used)) != std::string::npos || frame.md5.size() != 32)
        return false;
    return frame.md5.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace

CFrameMd5File CFrameMd5File::ForRawVideo(int width, int height, std::string_view timeBase,
                                         std::string_view sampleAspect)
{
    CFrameMd5File file;
    file.mHeader = {
        {"format", "frame checksums"},
        {"version", "2"},
        {"hash", "MD5"},
        {"tb 0", std::string(timeBase)},
        {"media_type 0", "video"},
        {"codec_id 0", "rawvideo"},
        {"dimensions 0", std::to_string(width) + "x" + std::to_string(height)},
        {"sar 0", std::string(sampleAspect)},
    };
    return file;
}

std::optional<CFrameMd5File> CFrameMd5File::Parse(std::string_view text, std::string* error)
{
    CFrameMd5File file;
    std::istringstream lines{std::string(text)};
    std::string line;
    bool columns = false;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // getline leaves the carriage return of a CRLF line in place; without this it would end up
        // in header values.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const std::string where = "line " + std::to_string(number);
        if (line[0] == '#') {
            if (line.rfind("#stream#", 0) == 0) {
                columns = true;
                continue;
            }
            // Splits at the first ": ", so a value may contain another one. "#tb 0: 1/25" has it
            // at index 5 and gives key "tb 0" and value "1/25". Once the column line has been
            // seen, a further header line is an error.
            const size_t colon = line.find(": ");
            if (columns || colon == std::string::npos) {
                Fail(error, where + ": not a header line");
                return std::nullopt;
            }
            file.mHeader.emplace_back(line.substr(1, colon - 1), line.substr(colon + 2));
            continue;
        }
        Frame frame;
        if (!columns || !ParseFrameLine(line, frame)) {
            Fail(error, where + ": not a frame line");
            return std::nullopt;
        }
        file.mFrames.push_back(frame);
    }
    // A listing with a column line but no frames is accepted; one without the column line is not,
    // even if its headers are fine.
    if (!columns) {
        Fail(error, "no column line");
        return std::nullopt;
    }
    return file;
}

std::optional<CFrameMd5File> CFrameMd5File::Load(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(error, "cannot open " + path);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

std::string CFrameMd5File::Md5Hex(std::span<const uint8_t> bytes)
{
    // The unique_ptr frees the context on the failure path too. If any digest step fails the
    // result is an empty string, not a partial hash.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

void CFrameMd5File::AddFrame(std::span<const uint8_t> bytes, int stream)
{
    // Counts the frames already held for this stream, so each stream is numbered from 0: frames
    // added to streams 0, 1, 0 get the indices 0, 0, 1.
    int64_t index = 0;
    for (const Frame& frame : mFrames)
        index += frame.stream == stream ? 1 : 0;
    mFrames.push_back({stream, index, index, 1, int64_t(bytes.size()), Md5Hex(bytes)});
}

std::string CFrameMd5File::ToString() const
{
    std::string text;
    for (const auto& [key, value] : mHeader)
        text += "#" + key + ": " + value + "\n";
    text += kColumns;
    text += "\n";
    for (const Frame& frame : mFrames) {
        // With a 32-digit hash the longest possible line has 134 characters, so 160 bytes hold it;
        // snprintf would cut a much longer hash.
        char line[160];
        std::snprintf(line, sizeof line, "%d, %10" PRId64 ", %10" PRId64 ", %8" PRId64 ", %8" PRId64 ", %s\n",
                      frame.stream, frame.dts, frame.pts, frame.duration, frame.size, frame.md5.c_str());
        text += line;
    }
    return text;
}

std::optional<std::string> CFrameMd5File::HeaderValue(std::string_view key) const
{
    // The key must match exactly, and the first of several equal keys wins.
    for (const auto& [name, value] : mHeader)
        if (name == key)
            return value;
    return std::nullopt;
}
