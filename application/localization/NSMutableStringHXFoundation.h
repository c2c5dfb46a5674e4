#pragma once

#include "platform/foundation/NSRegularExpression.h"
#include "platform/foundation/NSString.h"

// Regular-expression replacing in place on a mutable text.
class NSMutableStringHXFoundation {
public:
    // Case-sensitive (no options); the number of replacements, 0 and the
    // text unchanged when the pattern does not compile.
    static NSUInteger replaceOccurrencesOfRegex(NSString& text, const NSString& pattern,
                                                const NSString& replacementTemplate);
    static NSUInteger replaceOccurrencesOfRegex(NSString& text, const NSString& pattern,
                                                const NSString& replacementTemplate,
                                                NSRegularExpressionOptions options);
};
