#include "engine/usb/KTAVUSBDevicePath.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

// The value of a decimal number up to limit, as atoi reads it: leading
// blanks and a sign allowed, anything after the digits ignored. strict
// also asks for digits only and a value within limit.
int64_t ReadNumber(const std::string& text, int64_t limit, bool& strictOK)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t digitsStart = i;
    int64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value > limit)
            overflow = true;
        else
            value = value * 10 + (text[i] - '0');
    }
    const bool digitsOnly = digitsStart == 0 && i == text.size() && i > 0;
    strictOK = digitsOnly && !negative && !overflow && value <= limit;
    if (overflow || value > limit)
        value = 0;
    return negative ? -value : value;
}

} // namespace

KTAVUSBDevicePath KTAVUSBDevicePath::Parse(const std::string& path)
{
    KTAVUSBDevicePath result;
    std::vector<std::string> tokens;
    size_t start = 0;
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
        tokens.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    const std::string leftOver = path.substr(start);
    result.mHasScheme = !tokens.empty() && tokens[0] == "usb:";
    // The scheme without the "//" that follows it is no device path either.
    const bool judged = result.mHasScheme || path.rfind("usb:", 0) == 0;

    auto fail = [&](const char* reason) {
        if (judged && result.mValid) {
            result.mValid = false;
            result.mMalformedReason = reason;
        }
    };
    if (judged && (tokens.size() < 2 || !tokens[1].empty()))
        fail("the path does not begin with \"usb://\"");

    bool ok = true;
    if (tokens.size() > 2) {
        result.mVendorID = static_cast<uint16_t>(ReadNumber(tokens[2], 0xFFFF, ok));
        if (!ok)
            fail("the vendor id is no 16-bit decimal number");
    } else {
        fail("the path has no vendor id");
    }
    if (tokens.size() > 3) {
        result.mProductID = static_cast<uint16_t>(ReadNumber(tokens[3], 0xFFFF, ok));
        if (!ok)
            fail("the product id is no 16-bit decimal number");
    } else {
        fail("the path has no product id");
    }
    if (tokens.size() > 4) {
        result.mLocationID = static_cast<uint32_t>(ReadNumber(tokens[4], 0xFFFFFFFFll, ok));
        if (!ok)
            fail("the location id is no 32-bit decimal number");
    }
    if (result.mLocationID == 0) {
        // An empty left-over is location 0 (the first device of that kind).
        if (!leftOver.empty()) {
            const uint32_t location = static_cast<uint32_t>(ReadNumber(leftOver, 0xFFFFFFFFll, ok));
            // Beyond a fifth token the left-over is ignored text.
            if (!ok && tokens.size() <= 4)
                fail("the location id is no 32-bit decimal number");
            result.mLocationID = location;
        }
    }
    if (!result.mValid) {
        result.mVendorID = 0;
        result.mProductID = 0;
        result.mLocationID = 0;
    }
    return result;
}
