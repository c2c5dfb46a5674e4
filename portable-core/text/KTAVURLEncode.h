#pragma once

// Percent-encoding of UTF-8 text for URLs. ASCII letters, digits and "-._~"
// stay; every other byte of the UTF-8 form becomes "%" and two upper-case hex
// digits (letters outside ASCII are encoded too). Text that is not valid UTF-8
// gives the empty string.

#include <string>

#include "portable-core/text/KTAVStringUtils.h"

inline std::string KTAVURLEncode(const std::string& text)
{
    if (!KTAVIsValidUTF8(text.data(), text.size()))
        return std::string();
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}
