/*
 * Provides case conversion, case-insensitive comparison, trimming and splitting for UTF-8 text.
 * Case work is delegated to the Nunicode helper, while trimming and splitting work on bytes.
 * Splitting builds on the lower-casing and trimming functions.
 */
#include "engine/core/KTAVStringUtilities.h"

#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/text/KTC_StringUtils_NunicodeHelper.h"

namespace {

constexpr const char* kWhiteSpace = " \t\n\r";

} // namespace

std::string KTAVStringToUpper(const std::string& text)
{
    // The flag selects lower case, so false means upper.
    return KTC_StringUtils_NunicodeHelper::ConvertCase(text, false);
}

std::string KTAVStringToLower(const std::string& text)
{
    return KTC_StringUtils_NunicodeHelper::ConvertCase(text, true);
}

int KTAVStringCompareNoCase(const std::string& a, const std::string& b)
{
    return KTC_StringUtils_NunicodeHelper::CompareNoCase(a, b);
}

bool KTAVStringLessEqualNoCase(const std::string& a, const std::string& b)
{
    return KTAVStringCompareNoCase(a, b) <= 0;
}

bool KTAVStringLessNoCase(const std::string& a, const std::string& b)
{
    return KTAVStringCompareNoCase(a, b) < 0;
}

std::string KTAVTrimString(const std::string& text)
{
    size_t first = text.find_first_not_of(kWhiteSpace);
    // Empty or all-blank text ends here; past this point find_last_not_of is certain to find a
    // character.
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> KTAVSplitString(const std::string& text, bool toLower, char delimiter)
{
    // Lower-casing comes before the search, so with toLower an upper-case ASCII letter as
    // delimiter finds no match.
    const std::string source = toLower ? KTAVStringToLower(text) : text;
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t end = source.find(delimiter, start);
        // A count of npos takes the rest of the text. Splitting "A, ,b" at commas with toLower
        // gives "a" and "b"; the blank piece is dropped.
        std::string piece = KTAVTrimString(source.substr(start, end == std::string::npos ? end : end - start));
        if (!piece.empty())
            pieces.push_back(piece);
        if (end == std::string::npos)
            break;
        // After a trailing delimiter start equals the size, which find and substr both accept,
        // giving one last empty piece.
        start = end + 1;
    }
    return pieces;
}

bool KTAVCheckCaseConversion()
{
    struct Row {
        const char* text;
        const char* lower;
        const char* upper;
    };
    static const Row kRows[] = {
        {"Abc123", "abc123", "ABC123"},
        {"ÄÖÜäöü", "äöüäöü", "ÄÖÜÄÖÜ"},
        {"nNñÑ", "nnññ", "NNÑÑ"},
        {"Maßnahme", "maßnahme", "MASSNAHME"},
        {"中文字符", "中文字符", "中文字符"},
    };
    for (const Row& row : kRows) {
        if (KTAVStringToLower(row.text) != row.lower || KTAVStringToUpper(row.text) != row.upper) {
            KTAVAssertionFailed();
            return false;
        }
    }
    return true;
}
