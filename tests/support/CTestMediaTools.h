#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// The media fixtures of tests/fixtures/media and the peers that check them:
// ffprobe's JSON reports and the syntax trace of ffmpeg's trace_headers
// filter. Failures throw std::runtime_error with the command and its output.
class CTestMediaTools {
public:
    using Bytes = std::vector<uint8_t>;

    // One NAL unit or parameter set as trace_headers prints it: its heading
    // ("Sequence Parameter Set", "Slice Header", ...) and its syntax elements
    // in order, with their values.
    struct TraceUnit {
        std::string kind;
        std::vector<std::pair<std::string, int64_t>> fields;
        // The first value of a syntax element, or `fallback` when absent.
        int64_t Get(const std::string& name, int64_t fallback = -1) const;
        bool Has(const std::string& name) const;
    };

    static std::string FixturePath(const std::string& name);
    static Bytes ReadFile(const std::string& path);
    static void WriteFile(const std::string& path, const Bytes& bytes);

    // Runs a shell command; returns its standard output (and its standard
    // error when `withErrors`), and its exit status.
    static std::string Run(const std::string& command, int& status, bool withErrors = false);
    // `ffprobe -v error -of json <arguments> <path>`.
    static nlohmann::json Probe(const std::string& arguments, const std::string& path);
    // The units trace_headers prints for a raw H.264 or HEVC file or the
    // video of an MP4 file, packets only (the extradata section is left out).
    static std::vector<TraceUnit> TraceHeaders(const std::string& path);
    // What `ffmpeg -v error` prints while decoding the file (`format` forces
    // the input format when not empty); empty for a clean decode.
    static std::string DecodeErrors(const std::string& path, const std::string& format = "");

    // The NAL units of an Annex B buffer, without their start codes.
    static std::vector<Bytes> SplitAnnexB(const Bytes& data);

    // The access units of an HEVC Annex B stream in decoding order, each with
    // the offset of the first byte of its first start code.
    struct AccessUnit {
        size_t offset = 0;
        Bytes bytes;
    };
    static std::vector<AccessUnit> SplitHevcAccessUnits(const Bytes& data);

    // The payload of the first box of the given type in an MP4 file (for
    // instance "hvcC"), found by its type and the size in front of it; empty
    // when there is none.
    static Bytes FindBox(const Bytes& file, const char* type);
};
