/*
 * Reads a shader function's name into a UMVFunctionVariant, splitting it at underscores and taking
 * the fields from left to right. The first field that does not fit ends the parse with no result.
 * The prefix fixes the exact number of fields, which is checked before the later ones are indexed.
 */
#include "portable-core/frames/metal/shaders/UMVFunctionVariant.h"

#include <vector>

namespace {

// Empty fields are kept: "a__b" gives three parts and an empty text gives one, so the result is
// never empty.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('_', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The shading language's type names hold letters and digits only.
bool IsTypeName(const std::string& token)
{
    if (token.empty())
        return false;
    for (const char c : token)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

}  // namespace

std::optional<UMVFunctionVariant> ParseUMVFunctionName(const std::string& name)
{
    const std::vector<std::string> parts = Split(name);
    UMVFunctionVariant variant;
    if (parts.size() < 5)
        return std::nullopt;
    if (parts[0] == "UMVBlit")
        variant.blit = true;
    else if (parts[0] != "UMVConvert")
        return std::nullopt;
    if (parts.size() != (variant.blit ? 6u : 7u))
        return std::nullopt;

    if (parts[1] == "UYVY")
        variant.layout = UMVFunctionVariant::kUYVY;
    else if (parts[1] == "YUYV")
        variant.layout = UMVFunctionVariant::kYUYV;
    else if (parts[1] != "Base")
        return std::nullopt;

    const std::string& digits = parts[2];
    if (digits.empty() || digits.size() > 4)
        return std::nullopt;
    // A lone "0" means no source planes. Otherwise each digit is one plane's channel count: "12"
    // gives two planes, with 1 and 2 channels. The length limit above keeps the index inside
    // sourceChannels.
    if (digits != "0") {
        for (const char c : digits) {
            if (c < '1' || c > '4')
                return std::nullopt;
            variant.sourceChannels[variant.sourcePlaneCount++] = c - '0';
        }
    }

    // Fragment names carry no output type, so their remaining fields sit one place earlier than a
    // kernel's.
    size_t next = 3;
    if (!variant.blit) {
        variant.outputType = parts[next++];
        if (!IsTypeName(variant.outputType))
            return std::nullopt;
    }
    variant.sourceType = parts[next++];
    if (!IsTypeName(variant.sourceType))
        return std::nullopt;
    if (parts[next] == "sample")
        variant.sample = true;
    else if (parts[next] != "read")
        return std::nullopt;
    ++next;
    if (parts[next] == "true")
        variant.matrix = true;
    else if (parts[next] != "false")
        return std::nullopt;
    return variant;
}
