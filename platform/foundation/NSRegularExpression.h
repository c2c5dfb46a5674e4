#pragma once

#include "platform/foundation/NSString.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using NSRegularExpressionOptions = unsigned;

inline constexpr NSRegularExpressionOptions NSRegularExpressionCaseInsensitive = 1u << 0;
inline constexpr NSRegularExpressionOptions NSRegularExpressionAllowCommentsAndWhitespace = 1u << 1;
inline constexpr NSRegularExpressionOptions NSRegularExpressionIgnoreMetacharacters = 1u << 2;
inline constexpr NSRegularExpressionOptions NSRegularExpressionDotMatchesLineSeparators = 1u << 3;
inline constexpr NSRegularExpressionOptions NSRegularExpressionAnchorsMatchLines = 1u << 4;

// One match: range 0 is the whole match, range n the n-th capture group;
// a group that took no part in the match has location NSNotFound.
struct NSTextCheckingResult {
    std::vector<NSRange> ranges;
    NSUInteger numberOfRanges() const { return ranges.size(); }
    NSRange rangeAtIndex(NSUInteger index) const { return index < ranges.size() ? ranges[index] : NSRange{NSNotFound, 0}; }
};

// A compiled regular expression over UTF-16 text. Replacement templates use
// the platform's syntax: "$n" is capture group n (digits taken while they
// name a group), a backslash takes the next character literally.
class NSRegularExpression {
public:
    // Null when the pattern does not compile; error (when given) then tells why.
    static std::shared_ptr<NSRegularExpression> regularExpressionWithPattern(const NSString& pattern,
                                                                             NSRegularExpressionOptions options,
                                                                             std::string* error = nullptr);
    ~NSRegularExpression();
    NSRegularExpression(const NSRegularExpression&) = delete;
    NSRegularExpression& operator=(const NSRegularExpression&) = delete;

    NSUInteger numberOfCaptureGroups() const { return mGroups; }
    // Matches over the whole text, left to right, not overlapping.
    std::vector<NSTextCheckingResult> matchesInString(const NSString& text) const;
    std::optional<NSTextCheckingResult> firstMatchInString(const NSString& text) const;
    NSUInteger numberOfMatchesInString(const NSString& text) const;
    NSString stringByReplacingMatchesInString(const NSString& text, const NSString& replacementTemplate) const;
    // In place; the number of matches replaced.
    NSUInteger replaceMatchesInString(NSString& text, const NSString& replacementTemplate) const;
    // The template's text for one match.
    NSString replacementStringForResult(const NSTextCheckingResult& result, const NSString& text,
                                        const NSString& replacementTemplate) const;

private:
    struct Code;
    NSRegularExpression(Code* code, NSUInteger groups) : mCode(code), mGroups(groups) {}
    std::vector<NSTextCheckingResult> match(const NSString& text, size_t limit) const;

    Code* mCode;
    NSUInteger mGroups;
};
