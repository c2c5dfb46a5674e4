/*
 * Finds the outermost characters outside a fixed white-space set and copies the span between them;
 * all-blank text gives an empty string.
 */
#include "engine/units/KTAVStringUtilities.h"

namespace {

constexpr const char* kWhiteSpace = " \t\n\r";

} // namespace

std::string KTAVTrimString(const std::string& text)
{
    size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}
