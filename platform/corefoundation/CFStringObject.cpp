/*
 * Holds the text conversions behind the string calls. Decode turns bytes into UTF-16 units and
 * refuses the whole input at the first invalid sequence, while EncodeCodePoint goes the other way
 * one code point at a time and returns 0 when the encoding cannot hold it. Both use the same Mac
 * Roman table, built on first use. UTF8Of and Describe each produce UTF-8 but differ on lone
 * surrogates: the first gives up with an empty string, the second writes a question mark.
 */
#include "platform/corefoundation/CFStringObject.h"

#include <iconv.h>

#include <array>
#include <mutex>

namespace {

// The upper half of Mac Roman as code points, read once from the C
// library's converter (zero where it knows none).
const std::array<char32_t, 128>& MacRomanUpperHalf()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // the table needs no lock and is read-only afterwards.
    static const std::array<char32_t, 128> table = [] {
        std::array<char32_t, 128> t{};
        iconv_t cd = iconv_open("UTF-32LE", "MACINTOSH");
        // Without a converter the table stays all zero, and Mac Roman then works for bytes below
        // 0x80 only.
        if (cd == reinterpret_cast<iconv_t>(-1))
            return t;
        for (int i = 0; i < 128; ++i) {
            char in = static_cast<char>(0x80 + i);
            char* inPtr = &in;
            size_t inLeft = 1;
            unsigned char out[4] = {};
            char* outPtr = reinterpret_cast<char*>(out);
            size_t outLeft = sizeof(out);
            // An entry counts only if the converter filled all four output bytes. They are joined
            // lowest byte first to match UTF-32LE, whatever the byte order of the machine.
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
                t[static_cast<size_t>(i)] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
            // Null buffers put the converter back in its initial state, so one failed byte cannot
            // affect the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

// Expects a code point of at most 0x10FFFF. U+1F600 leaves 0xF600 after the subtraction, whose top
// bits 0x3D and low ten bits 0x200 give D83D DE00.
void AppendUTF16(std::u16string& units, char32_t cp)
{
    if (cp < 0x10000) {
        units.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

std::optional<std::u16string> DecodeUTF8(const uint8_t* s, size_t n)
{
    std::u16string units;
    size_t i = 0;
    while (i < n) {
        const uint8_t c = s[i];
        char32_t cp;
        size_t extra;
        if (c < 0x80) {
            cp = c;
            // The lead byte tells how many continuation bytes follow. C0 and C1 could only start
            // overlong two-byte forms, so the range starts at C2 and the overlong test further
            // down can leave out that length.
            extra = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return std::nullopt;
        }
        // The last byte of the sequence is at i + extra and must lie before n, so a sequence cut
        // off at the end of the input is refused before it is read.
        if (i + extra >= n)
            return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            const uint8_t t = s[i + k];
            if ((t & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = cp << 6 | (t & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF are refused.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        AppendUTF16(units, cp);
        i += extra + 1;
    }
    return units;
}

} // namespace

bool CFStringObject::Equals(const CFObject& other) const
{
    const auto* string = dynamic_cast<const CFStringObject*>(&other);
    // Units are compared exactly, so a precomposed letter and the same letter written with a
    // combining mark are not equal.
    return string != nullptr && string->mUnits == mUnits;
}

std::string CFStringObject::UTF8Of(CFStringRef string)
{
    if (string == nullptr)
        return std::string();
    // A UTF-16 unit takes at most 3 bytes of UTF-8 (a pair 4 for 2 units).
    std::string text(static_cast<size_t>(CFStringGetLength(string)) * 3 + 1, '\0');
    if (!CFStringGetCString(string, text.data(), static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8))
        return std::string();
    // The buffer was sized for the worst case, so the text is cut at its first zero byte; a zero
    // unit inside the string therefore ends the result early.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

std::string CFStringObject::Describe() const
{
    std::string text;
    for (size_t i = 0; i < mUnits.size(); ++i) {
        char32_t cp = mUnits[i];
        // The bound on i + 1 keeps a high surrogate at the very end from reading past the units;
        // it stays unpaired and comes out as '?'.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < mUnits.size() && mUnits[i + 1] >= 0xDC00 && mUnits[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (mUnits[i + 1] - 0xDC00);
            ++i;
        }
        uint8_t bytes[4];
        const int n = EncodeCodePoint(cp, kCFStringEncodingUTF8, bytes);
        if (n == 0)
            text += '?';
        else
            text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return text;
}

std::optional<std::u16string> CFStringObject::Decode(const uint8_t* bytes, size_t length, CFStringEncoding encoding)
{
    std::u16string units;
    switch (encoding) {
    case kCFStringEncodingUTF8:
        return DecodeUTF8(bytes, length);
    case kCFStringEncodingASCII:
        for (size_t i = 0; i < length; ++i) {
            if (bytes[i] >= 0x80)
                return std::nullopt;
            units.push_back(bytes[i]);
        }
        return units;
    // Latin-1 byte values equal their code points, so every byte is valid and widens directly.
    case kCFStringEncodingISOLatin1:
        for (size_t i = 0; i < length; ++i)
            units.push_back(bytes[i]);
        return units;
    case kCFStringEncodingMacRoman:
        for (size_t i = 0; i < length; ++i) {
            if (bytes[i] < 0x80) {
                units.push_back(bytes[i]);
                continue;
            }
            const char32_t cp = MacRomanUpperHalf()[bytes[i] - 0x80u];
            // Zero marks a byte the converter did not know. A real zero byte never gets here,
            // because values below 0x80 are handled above.
            if (cp == 0)
                return std::nullopt;
            AppendUTF16(units, cp);
        }
        return units;
    // Bytes are read in pairs, low byte first: 3D D8 becomes D83D. A byte order mark is kept as an
    // ordinary unit, and surrogates are not checked for pairing.
    case kCFStringEncodingUTF16:
        if (length % 2 != 0)
            return std::nullopt;
        for (size_t i = 0; i + 1 < length; i += 2)
            units.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
        return units;
    default:
        return std::nullopt;
    }
}

int CFStringObject::EncodeCodePoint(char32_t cp, CFStringEncoding encoding, uint8_t out[4])
{
    // Surrogate values are not characters, so UTF-8 and UTF-16 both refuse them; a caller must
    // join a pair into one code point first.
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    switch (encoding) {
    case kCFStringEncodingUTF8:
        if (surrogate || cp > 0x10FFFF)
            return 0;
        if (cp < 0x80) {
            out[0] = static_cast<uint8_t>(cp);
            return 1;
        }
        // The lead byte carries the top bits and each following byte six more: U+00E9 gives C3 A9.
        if (cp < 0x800) {
            out[0] = static_cast<uint8_t>(0xC0 | cp >> 6);
            out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            return 2;
        }
        if (cp < 0x10000) {
            out[0] = static_cast<uint8_t>(0xE0 | cp >> 12);
            out[1] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
            out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
            return 3;
        }
        out[0] = static_cast<uint8_t>(0xF0 | cp >> 18);
        out[1] = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
        out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 4;
    case kCFStringEncodingASCII:
        if (cp >= 0x80)
            return 0;
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    case kCFStringEncodingISOLatin1:
        if (cp >= 0x100)
            return 0;
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    case kCFStringEncodingMacRoman: {
        if (cp < 0x80) {
            out[0] = static_cast<uint8_t>(cp);
            return 1;
        }
        const auto& upper = MacRomanUpperHalf();
        // The table runs from byte to code point, so encoding searches it backwards. Unknown
        // entries hold zero and cannot match, since cp is at least 0x80 here.
        for (size_t i = 0; i < upper.size(); ++i) {
            if (upper[i] == cp) {
                out[0] = static_cast<uint8_t>(0x80 + i);
                return 1;
            }
        }
        return 0;
    }
    case kCFStringEncodingUTF16:
        if (surrogate || cp > 0x10FFFF)
            return 0;
        if (cp < 0x10000) {
            out[0] = static_cast<uint8_t>(cp);
            out[1] = static_cast<uint8_t>(cp >> 8);
            return 2;
        } else {
            // Each half is written low byte first, mirroring Decode: U+1F600 gives 3D D8 00 DE.
            const char32_t v = cp - 0x10000;
            const char16_t hi = static_cast<char16_t>(0xD800 + (v >> 10));
            const char16_t lo = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            out[0] = static_cast<uint8_t>(hi);
            out[1] = static_cast<uint8_t>(hi >> 8);
            out[2] = static_cast<uint8_t>(lo);
            out[3] = static_cast<uint8_t>(lo >> 8);
            return 4;
        }
    default:
        return 0;
    }
}
