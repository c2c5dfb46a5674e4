/*
 * Builds, searches, compares and translates texts in static functions that keep no state between
 * calls except constant tables. The regular-expression functions make their expression from the
 * pattern on each call and return nothing, or zero for the count, when that fails. Translation
 * runs in UTF-8: the NSString form converts the text, calls the std::string form and converts the
 * result back, while the ls forms pass a null bundle along.
 */
#include "application/localization/NSStringHXFoundation.h"

#include "application/localization/NSBundleLocalization.h"
#include "platform/foundation/NSRegularExpression.h"
#include "portable-core/base/NoxUUID.h"

#include <array>
#include <vector>

#include <pwd.h>
#include <unistd.h>

NSString NSStringHXFoundation::uuid()
{
    return NSStringFromUTF8(GenerateUUIDString());
}

std::optional<NSString> NSStringHXFoundation::realHomeDirectory()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, so the buffer then starts at 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the buffer doubles and the lookup runs again until it
    // reaches 1 MiB; from 16384 bytes that is at most six doublings.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->pw_dir == nullptr)
        return std::nullopt;
    // pw_dir points into the local buffer, so the text has to be converted before the function
    // returns.
    return NSStringFromUTF8(found->pw_dir);
}

NSString NSStringHXFoundation::stringByEncodingStandardHTMLEntities(const NSString& text)
{
    return stringByEncodingStandardHTMLEntitiesIncludingWhitespaces(text, false);
}

NSString NSStringHXFoundation::stringByEncodingStandardHTMLEntitiesIncludingWhitespaces(const NSString& text,
                                                                                        bool includingWhitespaces)
{
    // The ampersand first, so the entities made after it stay as they are.
    static const std::array<std::pair<const char16_t*, const char16_t*>, 6> kEntities = {{
        {u"&", u"&amp;"},
        {u"<", u"&lt;"},
        {u">", u"&gt;"},
        {u"'", u"&apos;"},
        {u"\u2019", u"&apos;"},
        {u"\"", u"&quot;"},
    }};
    NSString result = text;
    for (const auto& [plain, entity] : kEntities)
        NSStringReplaceOccurrences(result, plain, entity);
    if (includingWhitespaces) {
        // Trimming comes first so that outer line breaks do not turn into markup, and the breaks
        // go in after the entities so that their angle brackets stay unescaped: "\na<b\nc\n"
        // becomes "a&lt;b</br>c".
        result = NSStringTrimmingWhitespaceAndNewlines(result);
        NSStringReplaceOccurrences(result, u"\n", u"</br>");
    }
    return result;
}

std::optional<NSString> NSStringHXFoundation::stringByReplacingOccurrencesOfRegex(const NSString& text,
                                                                                  const NSString& pattern,
                                                                                  const NSString& replacementTemplate)
{
    // Only this function ignores case; the matching and counting functions below pass no options.
    auto regex = NSRegularExpression::regularExpressionWithPattern(pattern, NSRegularExpressionCaseInsensitive);
    if (!regex)
        return std::nullopt;
    return regex->stringByReplacingMatchesInString(text, replacementTemplate);
}

std::optional<NSString> NSStringHXFoundation::stringByMatchingRegex(const NSString& text, const NSString& pattern,
                                                                    NSUInteger capture)
{
    auto regex = NSRegularExpression::regularExpressionWithPattern(pattern, 0);
    if (!regex)
        return std::nullopt;
    auto match = regex->firstMatchInString(text);
    // The ranges include the whole match, so "(a)|(b)" has three and a capture of 3 yields
    // nothing.
    if (!match || capture >= match->numberOfRanges())
        return std::nullopt;
    const NSRange range = match->rangeAtIndex(capture);
    // A group can exist and still take no part in the match: with "(a)|(b)" on "b", capture 1
    // stops here and capture 2 gives "b". Without this check substr would throw on the position.
    if (range.location == NSNotFound)
        return std::nullopt;
    return text.substr(range.location, range.length);
}

NSUInteger NSStringHXFoundation::numberOfMatchesUsingRegex(const NSString& text, const NSString& pattern)
{
    auto regex = NSRegularExpression::regularExpressionWithPattern(pattern, 0);
    // A count of 0 therefore stands both for no match and for a pattern that does not compile.
    return regex ? regex->numberOfMatchesInString(text) : 0;
}

NSString NSStringHXFoundation::tailTruncatedStringWithMaxLength(const NSString& text, NSUInteger maxLength)
{
    if (text.size() < maxLength)
        return text;
    // The result can be longer than maxLength: if a surrogate pair sits at units 4 and 5 and
    // maxLength is 5, six units are kept and the ellipsis makes seven.
    const NSRange range = NSStringRangeOfComposedCharacterSequencesForRange(text, {0, maxLength});
    return text.substr(range.location, range.length) + u"\u2026";
}

NSComparisonResult NSStringHXFoundation::naturalCaseInsensitiveCompare(const NSString& text, const NSString& other)
{
    static const std::array<const char16_t*, 13> kArticles = {u"the ", u"a ",   u"this ", u"that ", u"der ",
                                                              u"die ", u"das ", u"le ",   u"la ",   u"l'",
                                                              u"los ", u"las ", u"san "};
    // Lowercasing comes first because the articles are listed in lower case. The space within most
    // entries keeps "Theatre" whole, and the first hit returns, so "The A Team" becomes "a team"
    // and keeps its second article.
    auto stripped = [](const NSString& value) {
        NSString lower = NSStringLowercase(value);
        for (const char16_t* article : kArticles) {
            const NSString prefix(article);
            if (lower.compare(0, prefix.size(), prefix) == 0)
                return lower.substr(prefix.size());
        }
        return lower;
    };
    return NSStringCaseInsensitiveCompare(stripped(text), stripped(other));
}

bool NSStringHXFoundation::caseInsensitiveEquals(const NSString& text, const NSString& other)
{
    // Articles count here, so "The Wall" and "Wall" differ, although naturalCaseInsensitiveCompare
    // ranks them the same.
    return NSStringCaseInsensitiveCompare(text, other) == NSOrderedSame;
}

bool NSStringHXFoundation::containsString(const NSString& text, const NSString& other)
{
    return NSStringRangeOfString(text, other).location != NSNotFound;
}

std::string NSStringHXFoundation::localizedString(const std::string& text, const std::shared_ptr<NSBundle>& bundle)
{
    const std::shared_ptr<NSBundle> from = bundle ? bundle : NSBundle::mainBundle();
    // The key is a copy because the preflight call may shorten it: "Open…" is looked up as "Open"
    // with "…" as the token, while the whole text is still passed as the fallback.
    std::string key = text;
    const std::optional<std::string> token = NSBundleLocalization::preflightTokenOfLocalizationKey(&key);
    return NSBundleLocalization::localizedStringForKey(*from, key, text, token);
}

NSString NSStringHXFoundation::localizedString(const NSString& text, const std::shared_ptr<NSBundle>& bundle)
{
    return NSStringFromUTF8(localizedString(NSStringToUTF8(text), bundle));
}

std::string NSStringHXFoundation::ls(const std::string& text)
{
    return localizedString(text, nullptr);
}

NSString NSStringHXFoundation::ls(const NSString& text)
{
    return localizedString(text, nullptr);
}
