/*
 * Compiles the pattern on each call and replaces its matches directly in the caller's text. The
 * shorter overload passes no options.
 */
#include "application/localization/NSMutableStringHXFoundation.h"

NSUInteger NSMutableStringHXFoundation::replaceOccurrencesOfRegex(NSString& text, const NSString& pattern,
                                                                  const NSString& replacementTemplate)
{
    return replaceOccurrencesOfRegex(text, pattern, replacementTemplate, 0);
}

NSUInteger NSMutableStringHXFoundation::replaceOccurrencesOfRegex(NSString& text, const NSString& pattern,
                                                                  const NSString& replacementTemplate,
                                                                  NSRegularExpressionOptions options)
{
    auto regex = NSRegularExpression::regularExpressionWithPattern(pattern, options);
    // A null regex means the pattern was not accepted; the text is then not touched, and the
    // result 0 looks the same as no match.
    return regex ? regex->replaceMatchesInString(text, replacementTemplate) : 0;
}
