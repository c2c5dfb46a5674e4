#include "platform/foundation/NSRegularExpression.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

struct NSRegularExpression::Code {
    pcre2_code_16* code = nullptr;
};

std::shared_ptr<NSRegularExpression> NSRegularExpression::regularExpressionWithPattern(
    const NSString& pattern, NSRegularExpressionOptions options, std::string* error)
{
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (options & NSRegularExpressionCaseInsensitive)
        flags |= PCRE2_CASELESS;
    if (options & NSRegularExpressionAllowCommentsAndWhitespace)
        flags |= PCRE2_EXTENDED;
    if (options & NSRegularExpressionIgnoreMetacharacters)
        flags |= PCRE2_LITERAL;
    if (options & NSRegularExpressionDotMatchesLineSeparators)
        flags |= PCRE2_DOTALL;
    if (options & NSRegularExpressionAnchorsMatchLines)
        flags |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(), flags,
                                           &errorCode, &errorOffset, nullptr);
    if (code == nullptr) {
        if (error != nullptr) {
            PCRE2_UCHAR16 message[256];
            const int n = pcre2_get_error_message_16(errorCode, message, 256);
            NSString text(reinterpret_cast<const char16_t*>(message), n > 0 ? static_cast<size_t>(n) : 0);
            *error = NSStringToUTF8(text) + " at offset " + std::to_string(errorOffset);
        }
        return nullptr;
    }
    uint32_t groups = 0;
    pcre2_pattern_info_16(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    auto* holder = new Code{code};
    return std::shared_ptr<NSRegularExpression>(new NSRegularExpression(holder, groups));
}

NSRegularExpression::~NSRegularExpression()
{
    pcre2_code_free_16(mCode->code);
    delete mCode;
}

std::vector<NSTextCheckingResult> NSRegularExpression::match(const NSString& text, size_t limit) const
{
    std::vector<NSTextCheckingResult> results;
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(mCode->code, nullptr);
    if (data == nullptr)
        return results;
    const auto* subject = reinterpret_cast<PCRE2_SPTR16>(text.data());
    const size_t length = text.size();
    size_t offset = 0;
    uint32_t flags = 0;
    while (offset <= length && results.size() < limit) {
        const int rc = pcre2_match_16(mCode->code, subject, length, offset, flags, data, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (flags == 0)
                break;
            // The empty match here was taken; try again one character on.
            flags = 0;
            const bool pair = offset + 1 < length && text[offset] >= 0xD800 && text[offset] <= 0xDBFF &&
                              text[offset + 1] >= 0xDC00 && text[offset + 1] <= 0xDFFF;
            offset += pair ? 2 : 1;
            continue;
        }
        if (rc < 0)
            break;
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer_16(data);
        NSTextCheckingResult result;
        for (NSUInteger group = 0; group <= mGroups; ++group) {
            const PCRE2_SIZE begin = vector[2 * group];
            const PCRE2_SIZE end = vector[2 * group + 1];
            if (group >= static_cast<NSUInteger>(rc) || begin == PCRE2_UNSET)
                result.ranges.push_back({NSNotFound, 0});
            else
                result.ranges.push_back({begin, end - begin});
        }
        const size_t matchEnd = vector[1];
        flags = vector[0] == vector[1] ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
        offset = matchEnd;
        results.push_back(std::move(result));
    }
    pcre2_match_data_free_16(data);
    return results;
}

std::vector<NSTextCheckingResult> NSRegularExpression::matchesInString(const NSString& text) const
{
    return match(text, SIZE_MAX);
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatchInString(const NSString& text) const
{
    auto results = match(text, 1);
    if (results.empty())
        return std::nullopt;
    return std::move(results.front());
}

NSUInteger NSRegularExpression::numberOfMatchesInString(const NSString& text) const
{
    return match(text, SIZE_MAX).size();
}

NSString NSRegularExpression::replacementStringForResult(const NSTextCheckingResult& result, const NSString& text,
                                                         const NSString& replacementTemplate) const
{
    NSString out;
    const NSString& tpl = replacementTemplate;
    for (size_t i = 0; i < tpl.size(); ++i) {
        const char16_t unit = tpl[i];
        if (unit == u'\\') {
            if (i + 1 < tpl.size())
                out.push_back(tpl[++i]);
            continue;
        }
        if (unit != u'$' || i + 1 >= tpl.size() || tpl[i + 1] < u'0' || tpl[i + 1] > u'9') {
            out.push_back(unit);
            continue;
        }
        NSUInteger group = static_cast<NSUInteger>(tpl[++i] - u'0');
        while (i + 1 < tpl.size() && tpl[i + 1] >= u'0' && tpl[i + 1] <= u'9') {
            const NSUInteger longer = group * 10 + static_cast<NSUInteger>(tpl[i + 1] - u'0');
            if (longer > mGroups)
                break;
            group = longer;
            ++i;
        }
        const NSRange range = result.rangeAtIndex(group);
        if (range.location != NSNotFound)
            out.append(text, range.location, range.length);
    }
    return out;
}

NSString NSRegularExpression::stringByReplacingMatchesInString(const NSString& text,
                                                               const NSString& replacementTemplate) const
{
    NSString copy = text;
    replaceMatchesInString(copy, replacementTemplate);
    return copy;
}

NSUInteger NSRegularExpression::replaceMatchesInString(NSString& text, const NSString& replacementTemplate) const
{
    const auto results = matchesInString(text);
    if (results.empty())
        return 0;
    NSString out;
    size_t from = 0;
    for (const auto& result : results) {
        const NSRange whole = result.rangeAtIndex(0);
        out.append(text, from, whole.location - from);
        out.append(replacementStringForResult(result, text, replacementTemplate));
        from = whole.location + whole.length;
    }
    out.append(text, from, NSString::npos);
    text = std::move(out);
    return results.size();
}
