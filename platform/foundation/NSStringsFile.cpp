#include "platform/foundation/NSStringsFile.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/posix/PosixReadRegularFile.h"

#include <cerrno>
#include <iterator>

namespace {

// The file's text as UTF-8; nothing for malformed UTF-8 or an odd UTF-16 length.
std::optional<std::string> DecodeText(std::string_view bytes)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF))) {
        const bool little = byte(0) == 0xFF;
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        NSString units;
        units.reserve(bytes.size() / 2 - 1);
        for (size_t i = 2; i < bytes.size(); i += 2)
            units.push_back(
                static_cast<char16_t>(little ? byte(i) | (byte(i + 1) << 8) : (byte(i) << 8) | byte(i + 1)));
        return NSStringToUTF8(units);
    }
    if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        bytes.remove_prefix(3);
    std::string text(bytes);
    // Malformed sequences do not survive the round trip through UTF-16.
    if (NSStringToUTF8(NSStringFromUTF8(text)) != text)
        return std::nullopt;
    return text;
}

void AppendUTF8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

class Parser {
public:
    explicit Parser(const std::string& text) : mText(text) {}

    std::optional<std::map<std::string, std::string>> Parse()
    {
        std::map<std::string, std::string> entries;
        for (;;) {
            if (!SkipSpaceAndComments())
                return std::nullopt;
            if (AtEnd())
                return entries;
            std::optional<std::string> key = ReadString();
            if (!key || !SkipSpaceAndComments() || AtEnd())
                return std::nullopt;
            std::string value = *key;
            if (Peek() == '=') {
                ++mPos;
                if (!SkipSpaceAndComments())
                    return std::nullopt;
                std::optional<std::string> read = ReadString();
                if (!read || !SkipSpaceAndComments())
                    return std::nullopt;
                value = std::move(*read);
            }
            if (AtEnd() || Peek() != ';')
                return std::nullopt;
            ++mPos;
            entries[*key] = std::move(value);
        }
    }

private:
    bool AtEnd() const { return mPos >= mText.size(); }
    char Peek() const { return mText[mPos]; }

    // False for a comment that never ends.
    bool SkipSpaceAndComments()
    {
        while (!AtEnd()) {
            const char c = Peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++mPos;
            } else if (mText.compare(mPos, 2, "/*") == 0) {
                const size_t end = mText.find("*/", mPos + 2);
                if (end == std::string::npos)
                    return false;
                mPos = end + 2;
            } else if (mText.compare(mPos, 2, "//") == 0) {
                const size_t end = mText.find('\n', mPos);
                mPos = end == std::string::npos ? mText.size() : end + 1;
            } else {
                return true;
            }
        }
        return true;
    }

    static bool IsWordCharacter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '.' || c == ':' || c == '/' || c == '-';
    }

    std::optional<std::string> ReadString()
    {
        if (AtEnd())
            return std::nullopt;
        if (Peek() != '"') {
            const size_t start = mPos;
            while (!AtEnd() && IsWordCharacter(Peek()))
                ++mPos;
            if (mPos == start)
                return std::nullopt;
            return mText.substr(start, mPos - start);
        }
        ++mPos;
        std::string out;
        char32_t pendingHigh = 0;
        while (!AtEnd()) {
            const char c = mText[mPos++];
            if (c == '"') {
                if (pendingHigh != 0)
                    AppendUTF8(out, 0xFFFD);
                return out;
            }
            if (c != '\\') {
                if (pendingHigh != 0) {
                    AppendUTF8(out, 0xFFFD);
                    pendingHigh = 0;
                }
                out.push_back(c);
                continue;
            }
            if (AtEnd())
                return std::nullopt;
            const char e = mText[mPos++];
            if (pendingHigh != 0 && e != 'U' && e != 'u' && !(e >= '0' && e <= '7')) {
                AppendUTF8(out, 0xFFFD);
                pendingHigh = 0;
            }
            char32_t unit = 0;
            bool isUnit = false;
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'v': out.push_back('\v'); break;
            case 'U':
            case 'u': {
                for (int i = 0; i < 4; ++i) {
                    if (AtEnd())
                        return std::nullopt;
                    const char h = mText[mPos++];
                    int digit = h >= '0' && h <= '9' ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
                    if (digit < 0)
                        return std::nullopt;
                    unit = unit * 16 + static_cast<char32_t>(digit);
                }
                isUnit = true;
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unit = static_cast<char32_t>(e - '0');
                    for (int i = 0; i < 2 && !AtEnd() && Peek() >= '0' && Peek() <= '7'; ++i)
                        unit = unit * 8 + static_cast<char32_t>(mText[mPos++] - '0');
                    isUnit = true;
                } else {
                    out.push_back(e);
                }
            }
            if (!isUnit)
                continue;
            // \U escapes are UTF-16 units: pair the surrogates.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (pendingHigh != 0)
                    AppendUTF8(out, 0xFFFD);
                pendingHigh = unit;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUTF8(out, pendingHigh != 0 ? 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD);
                pendingHigh = 0;
            } else {
                if (pendingHigh != 0)
                    AppendUTF8(out, 0xFFFD);
                pendingHigh = 0;
                AppendUTF8(out, unit);
            }
        }
        return std::nullopt;
    }

    const std::string& mText;
    size_t mPos = 0;
};

} // namespace

std::optional<std::map<std::string, std::string>> NSStringsFile::dictionaryWithContentsOfFile(const std::string& path)
{
    std::string bytes;
    const int error = PosixReadRegularFile(path, bytes);
    if (error != 0) {
        if (error != ENOENT && error != ENOTDIR)
            NSLog("Could not read the strings table %s: %s", path.c_str(), PosixReadFileErrorText(error).c_str());
        return std::nullopt;
    }
    return dictionaryWithData(bytes);
}

std::optional<std::map<std::string, std::string>> NSStringsFile::dictionaryWithData(std::string_view bytes)
{
    std::optional<std::string> text = DecodeText(bytes);
    if (!text)
        return std::nullopt;
    return Parser(*text).Parse();
}
