#include "portable-core/geometry/KTCSizeInteger.h"

#include "portable-core/base/KTAVAssertionFailed.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {

// Reads one decimal number of a digits-and-spaces text at position; false when
// there is none or it does not fit 32 bits (it would wrap into a wrong size).
bool ReadNumber(const std::string& text, size_t& position, int32_t& value)
{
    while (position < text.size() && text[position] == ' ')
        ++position;
    if (position >= text.size())
        return false;
    const char* start = text.c_str() + position;
    char* end = nullptr;
    errno = 0;
    long long number = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE || number > INT32_MAX)
        return false;
    position += static_cast<size_t>(end - start);
    value = static_cast<int32_t>(number);
    return true;
}

} // namespace

std::string KTCSizeInteger::ToString() const
{
    std::ostringstream text;
    text << width << "x" << height;
    return text.str();
}

bool KTCSizeInteger::FromString(const std::string& text)
{
    // White space goes, and every run of other non-digits becomes one blank.
    std::string digits;
    bool inSeparator = false;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (std::isspace(byte))
            continue;
        if (std::isdigit(byte)) {
            digits.push_back(c);
            inSeparator = false;
        } else if (!inSeparator) {
            digits.push_back(' ');
            inSeparator = true;
        }
    }
    if (digits.size() < 3)
        return false;

    size_t position = 0;
    int32_t readWidth = 0, readHeight = 0;
    if (!ReadNumber(digits, position, readWidth) || !ReadNumber(digits, position, readHeight)) {
        KTAVAssertionFailed();
        return false;
    }
    width = readWidth;
    height = readHeight;
    return true;
}
