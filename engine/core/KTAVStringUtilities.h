#pragma once

#include <string>
#include <vector>

// A text in UTF-8, as paths and user texts are held.
using KTAVUTF8String = std::string;

// Upper- and lower-case copies of UTF-8 text (full mappings: "ß" upper-cases to "SS").
std::string KTAVStringToUpper(const std::string& text);
std::string KTAVStringToLower(const std::string& text);

// Case-insensitive comparison: negative, 0 or positive.
int KTAVStringCompareNoCase(const std::string& a, const std::string& b);
bool KTAVStringLessEqualNoCase(const std::string& a, const std::string& b);
bool KTAVStringLessNoCase(const std::string& a, const std::string& b);

// The text without leading and trailing blanks, tabs, line feeds and carriage returns.
std::string KTAVTrimString(const std::string& text);
// The trimmed, non-empty pieces between delimiters, after lower-casing when asked.
std::vector<std::string> KTAVSplitString(const std::string& text, bool toLower, char delimiter);

// Checks the case mappings against a table of texts in several scripts;
// false, with an assertion report, at the first mismatch.
bool KTAVCheckCaseConversion();
