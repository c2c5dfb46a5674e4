#pragma once

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"

#include <memory>
#include <string>

#include <optional>

// Small text utilities of the application on the platform's texts (UTF-16
// code units): identifiers, the real home folder, HTML entities, regular
// expressions, truncation and comparisons. "Nothing" is std::nullopt.
class NSStringHXFoundation {
public:
    // A new UUID: 36 characters, upper-case hexadecimal in groups of 8-4-4-4-12.
    static NSString uuid();
    // The home folder of the real user id's entry in the user database,
    // whatever the environment says; nothing without an entry.
    static std::optional<NSString> realHomeDirectory();

    static NSString stringByEncodingStandardHTMLEntities(const NSString& text);
    // With the flag: outer white space removed and each "\n" made "</br>".
    static NSString stringByEncodingStandardHTMLEntitiesIncludingWhitespaces(const NSString& text,
                                                                             bool includingWhitespaces);

    // Case-insensitive pattern; nothing when the pattern does not compile.
    static std::optional<NSString> stringByReplacingOccurrencesOfRegex(const NSString& text, const NSString& pattern,
                                                                       const NSString& replacementTemplate);
    // The text of range capture (0 is the whole match) of the first match;
    // nothing without a match, a compiled pattern, such a group or a part of
    // the group in the match.
    static std::optional<NSString> stringByMatchingRegex(const NSString& text, const NSString& pattern,
                                                         NSUInteger capture);
    static NSUInteger numberOfMatchesUsingRegex(const NSString& text, const NSString& pattern);

    // A text of maxLength units or more is cut at maxLength, widened to whole
    // composed character sequences, and gets "…" appended.
    static NSString tailTruncatedStringWithMaxLength(const NSString& text, NSUInteger maxLength);
    // Ignores case and one leading article ("the ", "a ", "der ", "l'", ...).
    static NSComparisonResult naturalCaseInsensitiveCompare(const NSString& text, const NSString& other);
    static bool caseInsensitiveEquals(const NSString& text, const NSString& other);
    // False for an empty other text.
    static bool containsString(const NSString& text, const NSString& other);

    // The translation of the text in the bundle's "Localizable" table, with
    // a trailing "…" or ":" cut off for the lookup and put back after it; a
    // missing entry leaves the text. A null bundle is the main bundle. The
    // UTF-8 forms are the same lookup.
    static NSString localizedString(const NSString& text, const std::shared_ptr<NSBundle>& bundle);
    static std::string localizedString(const std::string& text, const std::shared_ptr<NSBundle>& bundle);
    // localizedString with the application's main bundle.
    static NSString ls(const NSString& text);
    static std::string ls(const std::string& text);
};
