#pragma once

// Unicode-aware case operations on UTF-8 text: upper and lower case mapping
// (full mappings, so "ß" upper-cases to "SS") and case-insensitive comparison.

#include <string>

class KTC_StringUtils_NunicodeHelper {
public:
    // Writes one code point at out; returns the position after it.
    using WriteCallback = char* (*)(unsigned codePoint, char* out);

    // The text mapped to lower case (toLower) or upper case, code point by
    // code point. Text is expected to be well-formed UTF-8; the result ends at
    // the first NUL of the text.
    static std::string ConvertCase(const std::string& text, bool toLower);

    // Case-insensitive comparison: negative, 0 or positive.
    static int CompareNoCase(const std::string& a, const std::string& b);

    // Write the lower (upper) case mapping of a code point in UTF-8 at out,
    // or the code point itself when it has none; return the end position.
    static char* _MyToLower(unsigned codePoint, char* out);
    static char* _MyToUpper(unsigned codePoint, char* out);

    // Calls write for each code point of the mapping (once for the code point
    // itself when there is none), threading the position through; returns the
    // last position.
    static void* MapCase(unsigned codePoint, void* out, bool toLower, WriteCallback write);
};
