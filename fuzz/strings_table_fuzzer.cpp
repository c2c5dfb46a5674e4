// Reads arbitrary bytes as a strings table, the form of the localisations'
// "Localizable.strings": damaged entries, comments that never end, stray
// escapes, lone surrogates, byte-order marks, odd UTF-16 lengths. Besides
// crashes and bad memory access it stops when a key or value read is not
// well-formed UTF-8, or when the table does not read back the same once
// written out again, as UTF-8 and as UTF-16 in either byte order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "FuzzFiles.h"
#include "platform/foundation/NSStringsFile.h"

namespace {

constexpr const char* kTarget = "strings_table_fuzzer";

using Table = std::map<std::string, std::string>;

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF.
bool IsUTF8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Write(const Table& table)
{
    std::string out = "/* written back */\n";
    for (const auto& [key, value] : table)
        out += Quote(key) + " = " + Quote(value) + ";\n";
    return out;
}

// UTF-8 text (well-formed) as UTF-16 with a byte-order mark.
std::string ToUTF16(const std::string& text, bool little)
{
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    auto put = [&](uint32_t unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += little ? low : high;
        out += little ? high : low;
    };
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        i += length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Table> read =
        NSStringsFile::dictionaryWithData(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read)
        return 0;
    for (const auto& [key, value] : *read)
        if (!IsUTF8(key) || !IsUTF8(value))
            FuzzFiles::Fail(kTarget, "a key or value that is not well-formed UTF-8");
    const std::string written = Write(*read);
    for (const std::string& form : {written, ToUTF16(written, true), ToUTF16(written, false)})
        if (NSStringsFile::dictionaryWithData(form) != read)
            FuzzFiles::Fail(kTarget, "the table written back reads as another");
    return 0;
}
