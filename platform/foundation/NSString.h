#pragma once

// Texts of the platform: UTF-16 code units, so lengths and ranges count
// units. The operations below are the platform string methods the
// application uses.

#include <cstddef>
#include <string>
#include <string_view>

using NSString = std::u16string;
using NSUInteger = size_t;

inline constexpr NSUInteger NSNotFound = static_cast<NSUInteger>(-1);

struct NSRange {
    NSUInteger location = 0;
    NSUInteger length = 0;
    bool operator==(const NSRange&) const = default;
};

enum NSComparisonResult : int { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

enum NSStringEncoding : NSUInteger { NSASCIIStringEncoding = 1, NSUTF8StringEncoding = 4 };

// Copies the text with a terminating zero into buffer (maxLength bytes with
// the zero); false, with an empty buffer, when it does not fit or a
// character has no form in the encoding.
bool NSStringGetCString(const NSString& text, char* buffer, NSUInteger maxLength, NSStringEncoding encoding);

// UTF-8 in and out; malformed input and lone surrogates become U+FFFD.
NSString NSStringFromUTF8(std::string_view text);
std::string NSStringToUTF8(const NSString& text);

// The range widened to whole composed character sequences (grapheme
// clusters: surrogate pairs, base letters with their combining marks).
NSRange NSStringRangeOfComposedCharacterSequencesForRange(const NSString& text, NSRange range);
NSString NSStringLowercase(const NSString& text);
// Case-insensitive (full case folding), literal comparison of code units.
NSComparisonResult NSStringCaseInsensitiveCompare(const NSString& a, const NSString& b);
// Literal search; an empty search text is not found.
NSRange NSStringRangeOfString(const NSString& text, const NSString& search);
// Every literal occurrence replaced, left to right; the number replaced.
NSUInteger NSStringReplaceOccurrences(NSString& text, const NSString& target, const NSString& replacement);
// White space and line ends removed at both ends.
NSString NSStringTrimmingWhitespaceAndNewlines(const NSString& text);
