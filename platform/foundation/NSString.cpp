#include "platform/foundation/NSString.h"

#include <utf8proc.h>

#include <algorithm>
#include <vector>

namespace {

struct CodePoint {
    char32_t value;
    size_t offset; // in UTF-16 units
    size_t units;
};

std::vector<CodePoint> Decode(const NSString& text)
{
    std::vector<CodePoint> points;
    points.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            points.push_back({0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), i, 2});
            i += 2;
        } else {
            points.push_back({unit, i, 1});
            ++i;
        }
    }
    return points;
}

void AppendUTF16(NSString& out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

bool IsSurrogate(char32_t cp)
{
    return cp >= 0xD800 && cp <= 0xDFFF;
}

NSString CaseFold(const NSString& text)
{
    NSString folded;
    folded.reserve(text.size());
    for (const CodePoint& point : Decode(text)) {
        if (IsSurrogate(point.value)) {
            folded.push_back(static_cast<char16_t>(point.value));
            continue;
        }
        utf8proc_int32_t mapped[8];
        int boundclass = 0;
        const utf8proc_ssize_t count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(point.value), mapped, 8,
                                                               UTF8PROC_CASEFOLD, &boundclass);
        if (count <= 0 || count > 8) {
            AppendUTF16(folded, point.value);
            continue;
        }
        for (utf8proc_ssize_t i = 0; i < count; ++i)
            AppendUTF16(folded, static_cast<char32_t>(mapped[i]));
    }
    return folded;
}

bool IsWhitespaceOrNewline(char16_t unit)
{
    if (unit == u' ' || (unit >= 0x09 && unit <= 0x0D) || unit == 0x85 || unit == 0xA0 || unit == 0x2028 ||
        unit == 0x2029)
        return true;
    return utf8proc_category(unit) == UTF8PROC_CATEGORY_ZS;
}

} // namespace

NSString NSStringFromUTF8(std::string_view text)
{
    NSString out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    for (utf8proc_ssize_t i = 0; i < static_cast<utf8proc_ssize_t>(text.size());) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size()) - i, &cp);
        if (used <= 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        AppendUTF16(out, static_cast<char32_t>(cp));
        i += used;
    }
    return out;
}

std::string NSStringToUTF8(const NSString& text)
{
    std::string out;
    out.reserve(text.size());
    for (const CodePoint& point : Decode(text)) {
        utf8proc_uint8_t bytes[4];
        const char32_t cp = IsSurrogate(point.value) ? 0xFFFD : point.value;
        const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), bytes);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return out;
}

NSRange NSStringRangeOfComposedCharacterSequencesForRange(const NSString& text, NSRange range)
{
    const size_t length = text.size();
    size_t start = std::min(range.location, length);
    size_t end = range.length > length - start ? length : start + range.length;
    // Cluster starts, in UTF-16 offsets, then the end of the text.
    std::vector<size_t> boundaries;
    const std::vector<CodePoint> points = Decode(text);
    utf8proc_int32_t state = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0 || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(points[i - 1].value),
                                                       static_cast<utf8proc_int32_t>(points[i].value), &state))
            boundaries.push_back(points[i].offset);
    }
    boundaries.push_back(length);
    size_t newStart = 0;
    for (size_t boundary : boundaries)
        if (boundary <= start)
            newStart = boundary;
    size_t newEnd = length;
    if (end == start && start == newStart) {
        newEnd = start;
    } else {
        for (size_t boundary : boundaries)
            if (boundary >= end) {
                newEnd = boundary;
                break;
            }
    }
    return {newStart, newEnd - newStart};
}

NSString NSStringLowercase(const NSString& text)
{
    NSString out;
    out.reserve(text.size());
    for (const CodePoint& point : Decode(text)) {
        if (IsSurrogate(point.value))
            out.push_back(static_cast<char16_t>(point.value));
        else
            AppendUTF16(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(point.value))));
    }
    return out;
}

NSComparisonResult NSStringCaseInsensitiveCompare(const NSString& a, const NSString& b)
{
    const int order = CaseFold(a).compare(CaseFold(b));
    return order < 0 ? NSOrderedAscending : order > 0 ? NSOrderedDescending : NSOrderedSame;
}

NSRange NSStringRangeOfString(const NSString& text, const NSString& search)
{
    if (search.empty())
        return {NSNotFound, 0};
    const size_t at = text.find(search);
    if (at == NSString::npos)
        return {NSNotFound, 0};
    return {at, search.size()};
}

NSUInteger NSStringReplaceOccurrences(NSString& text, const NSString& target, const NSString& replacement)
{
    if (target.empty())
        return 0;
    NSString out;
    NSUInteger count = 0;
    size_t from = 0;
    for (size_t at = text.find(target); at != NSString::npos; at = text.find(target, from)) {
        out.append(text, from, at - from);
        out.append(replacement);
        from = at + target.size();
        ++count;
    }
    if (count == 0)
        return 0;
    out.append(text, from, NSString::npos);
    text = std::move(out);
    return count;
}

NSString NSStringTrimmingWhitespaceAndNewlines(const NSString& text)
{
    size_t start = 0;
    size_t end = text.size();
    while (start < end && IsWhitespaceOrNewline(text[start]))
        ++start;
    while (end > start && IsWhitespaceOrNewline(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

bool NSStringGetCString(const NSString& text, char* buffer, NSUInteger maxLength, NSStringEncoding encoding)
{
    if (!buffer || maxLength == 0)
        return false;
    buffer[0] = '\0';
    std::string bytes;
    if (encoding == NSASCIIStringEncoding) {
        for (const char16_t unit : text) {
            if (unit > 0x7F)
                return false;
            bytes.push_back(static_cast<char>(unit));
        }
    } else if (encoding == NSUTF8StringEncoding) {
        bytes = NSStringToUTF8(text);
    } else {
        return false;
    }
    if (bytes.size() + 1 > maxLength)
        return false;
    bytes.copy(buffer, bytes.size());
    buffer[bytes.size()] = '\0';
    return true;
}
