/*
 * Runs ffmpeg and ffprobe through the shell and turns their text into values a test can compare,
 * and cuts media buffers into units without those tools. Run is the common path to the tools:
 * Probe parses its output as JSON, TraceHeaders folds the log lines into units, and DecodeErrors
 * hands the text back. The splitters and FindBox work on bytes in memory and return copies, so
 * their results do not depend on the input buffer staying alive.
 */
#include "tests/support/CTestMediaTools.h"

#include <array>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

// A stored value equal to the fallback looks the same as a missing element; Has tells the two
// apart.
int64_t CTestMediaTools::TraceUnit::Get(const std::string& name, int64_t fallback) const {
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return fallback;
}

bool CTestMediaTools::TraceUnit::Has(const std::string& name) const {
    for (const auto& field : fields)
        if (field.first == name)
            return true;
    return false;
}

std::string CTestMediaTools::FixturePath(const std::string& name) {
    return std::string(PONTARO_SOURCE_DIR) + "/tests/fixtures/media/" + name;
}

CTestMediaTools::Bytes CTestMediaTools::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CTestMediaTools::WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string CTestMediaTools::Run(const std::string& command, int& status, bool withErrors) {
    // The redirections follow the whole command, so in a pipeline they apply to its last stage
    // only. Empty input keeps a tool from waiting on the terminal.
    const std::string line = command + (withErrors ? " 2>&1" : "") + " < /dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 65536> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), n);
    const int raw = pclose(pipe);
    // pclose gives a wait status, not an exit code; a shell that did not exit normally is reported
    // as -1.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

nlohmann::json CTestMediaTools::Probe(const std::string& arguments, const std::string& path) {
    int status = 0;
    const std::string command = "ffprobe -v error -of json " + arguments + " '" + path + "'";
    // Standard error is left out of the text, since a warning mixed into it would break the JSON.
    const std::string text = Run(command, status);
    if (status != 0)
        throw std::runtime_error(command + " failed: " + text);
    return nlohmann::json::parse(text);
}

namespace {

// A syntax element line: "<bit position> <name> <bits> = <value>".
bool ParseField(const std::string& body, std::string& name, int64_t& value) {
    // "24 profile_idc 01100100 = 100" yields the name profile_idc and the value 100. Headings fail
    // the shape checks below, which is how TraceHeaders tells them from elements.
    std::istringstream in(body);
    std::string position, bits, equals, number;
    if (!(in >> position >> name >> bits >> equals >> number) || equals != "=")
        return false;
    if (position.find_first_not_of("0123456789") != std::string::npos ||
        bits.find_first_not_of("01") != std::string::npos)
        return false;
    try {
        // stoll stops at the first character that is no digit, so the count of characters used is
        // compared with the length to reject "12abc". Text without a number, or one out of range,
        // throws and counts as no field.
        size_t used = 0;
        value = std::stoll(number, &used);
        return used == number.size();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::vector<CTestMediaTools::TraceUnit> CTestMediaTools::TraceHeaders(const std::string& path) {
    int status = 0;
    const std::string command =
        "ffmpeg -hide_banner -nostats -i '" + path + "' -map 0:v -c:v copy -bsf:v trace_headers -f null -";
    // The trace is written to ffmpeg's log on standard error, so that has to be captured too.
    const std::string text = Run(command, status, true);
    if (status != 0)
        throw std::runtime_error(command + " failed: " + text);
    std::vector<TraceUnit> units;
    bool inPackets = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // "[trace_headers @ 0x...] <body>", possibly behind other output.
        const size_t tag = line.find("[trace_headers @ ");
        // A missing tag carries npos into close, so one test below covers both a missing tag and a
        // missing end of it.
        const size_t close = tag == std::string::npos ? tag : line.find("] ", tag);
        if (close == std::string::npos)
            continue;
        const std::string body = line.substr(close + 2);
        std::string name;
        int64_t value = 0;
        if (ParseField(body, name, value)) {
            // An element goes to the latest unit pushed. A heading that is not in the list below
            // starts no unit, so the elements after it join the previous one.
            if (inPackets && !units.empty())
                units.back().fields.emplace_back(name, value);
        } else if (body.rfind("Packet:", 0) == 0) {
            inPackets = true;
        } else if (body == "Extradata") {
            inPackets = false;
        } else if (inPackets) {
            // SEI message headings belong to their SEI unit.
            if (body == "Sequence Parameter Set" || body == "Picture Parameter Set" || body == "Slice Header" ||
                body == "Supplemental Enhancement Information" || body == "Access Unit Delimiter" ||
                body == "Sequence Parameter Set Extension" || body == "Auxiliary Slice Header" ||
                body == "Video Parameter Set" || body == "Slice Segment Header" ||
                body == "Prefix Supplemental Enhancement Information" ||
                body == "Suffix Supplemental Enhancement Information")
                units.push_back(TraceUnit{body, {}});
        }
    }
    return units;
}

std::string CTestMediaTools::DecodeErrors(const std::string& path, const std::string& format) {
    int status = 0;
    const std::string command =
        "ffmpeg -v error -nostdin " + (format.empty() ? "" : "-f " + format + " ") + "-i '" + path + "' -f null -";
    std::string text = Run(command, status, true);
    // A failure without any message still has to give text, because callers take an empty result
    // for a clean decode.
    if (status != 0 && text.empty())
        text = "exit status " + std::to_string(status);
    return text;
}

std::vector<CTestMediaTools::Bytes> CTestMediaTools::SplitAnnexB(const Bytes& data) {
    std::vector<Bytes> units;
    size_t i = 0;
    size_t unitStart = std::string::npos;
    // Ends the unit in progress, if there is one; bytes before the first start code are dropped
    // this way. In 00 00 00 01 67 42 00 00 01 68 the start codes match at 1 and 6, giving the
    // units 67 42 and 68. Two start codes in a row give an empty unit.
    auto close = [&](size_t end) {
        if (unitStart == std::string::npos)
            return;
        // Zero bytes before the next start code belong to it.
        while (end > unitStart && data[end - 1] == 0)
            --end;
        units.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(unitStart),
                           data.begin() + static_cast<std::ptrdiff_t>(end));
    };
    // Written as i + 2 < size because size - 2 would wrap around for a buffer shorter than two
    // bytes.
    while (i + 2 < data.size()) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            close(i);
            i += 3;
            unitStart = i;
        } else {
            ++i;
        }
    }
    close(data.size());
    return units;
}

std::vector<CTestMediaTools::AccessUnit> CTestMediaTools::SplitHevcAccessUnits(const Bytes& data) {
    // Start codes with the offset of their first byte (a zero in front of
    // 00 00 01 belongs to it).
    std::vector<std::pair<size_t, size_t>> codes;  // offset, payload start
    for (size_t i = 0; i + 2 < data.size(); ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            codes.emplace_back(i > 0 && data[i - 1] == 0 ? i - 1 : i, i + 3);
            // With the loop's own step this moves past all three bytes of the start code.
            i += 2;
        }
    }
    std::vector<AccessUnit> units;
    bool lastWasVcl = false;
    for (size_t n = 0; n < codes.size(); ++n) {
        const size_t start = codes[n].second;
        const size_t end = n + 1 < codes.size() ? codes[n + 1].first : data.size();
        // A unit needs its two header bytes and one more, which is read for the first-slice flag
        // below; shorter ones are left out.
        if (start + 2 >= end)
            continue;
        // The type is the six bits after the top bit of the first byte: 0x42 >> 1 = 33, a sequence
        // parameter set. Types below 32 are slices.
        const int type = (data[start] >> 1) & 0x3F;
        const bool vcl = type < 32;
        // A new access unit begins at a parameter set, delimiter or prefix
        // SEI after a picture, or at the first slice of the next picture.
        const bool opens = (type >= 32 && type <= 35) || type == 39 || (type >= 41 && type <= 44) ||
                           (type >= 48 && type <= 55);
        // The top bit after the two-byte header is first_slice_segment_in_pic_flag.
        const bool firstSlice = vcl && (data[start + 2] & 0x80);
        // For VPS, SPS, PPS, first slice, further slice, first slice: the VPS starts a unit
        // because there is none, the next four join it, and the last slice starts the second unit.
        if (units.empty() || (lastWasVcl && (opens || firstSlice)))
            units.push_back(AccessUnit{codes[n].first, {}});
        // A suffix SEI (type 40) is neither case and leaves the flag set, so the next picture
        // still starts a new unit.
        if (vcl)
            lastWasVcl = true;
        else if (opens)
            lastWasVcl = false;
        units.back().bytes.insert(units.back().bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(codes[n].first),
                                  data.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return units;
}

CTestMediaTools::Bytes CTestMediaTools::FindBox(const Bytes& file, const char* type) {
    // Starts at 4 because the four size bytes lie in front of the type.
    for (size_t i = 4; i + 4 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, type, 4) != 0)
            continue;
        const size_t size = static_cast<size_t>(file[i - 4]) << 24 | static_cast<size_t>(file[i - 3]) << 16 |
                            static_cast<size_t>(file[i - 2]) << 8 | file[i - 1];
        // The type's letters can also turn up inside other data, so a size that cannot be a box is
        // skipped. This passes over the special sizes 0 and 1 as well. A size of 16 leaves 8
        // payload bytes after the header.
        if (size < 8 || i - 4 + size > file.size())
            continue;
        return Bytes(file.begin() + static_cast<std::ptrdiff_t>(i + 4),
                     file.begin() + static_cast<std::ptrdiff_t>(i - 4 + size));
    }
    return {};
}
