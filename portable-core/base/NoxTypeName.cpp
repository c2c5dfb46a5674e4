/*
 * Trims type-name text in place by moving a pointer or shortening a length, without copying or
 * writing characters. Both StripTypeKeyword forms share StripRange, while EndsWithPattern trims
 * the other end.
 */
#include "portable-core/base/NoxTypeName.h"

#include <cstring>

namespace {

const char* StripRange(const char* text, int* length) {
    // The last character stays even when it is a digit: "123" becomes "3".
    while (*length > 1 && *text >= '0' && *text <= '9') {
        ++text;
        --*length;
    }
    static const char* const kKeywords[] = {"class ", "struct ", "union ", "enum "};
    for (const char* keyword : kKeywords) {
        const int keywordLength = static_cast<int>(std::strlen(keyword));
        if (*length >= keywordLength && std::memcmp(text, keyword, static_cast<size_t>(keywordLength)) == 0) {
            *length -= keywordLength;
            // Only one keyword goes, so "enum class X" becomes "class X".
            return text + keywordLength;
        }
    }
    return text;
}

}  // namespace

char* StripTypeKeyword(char* text, int* length) {
    if (!text || !length) return text;
    return const_cast<char*>(StripRange(text, length));
}

const char* StripTypeKeyword(const char* text) {
    if (!text) return text;
    int length = static_cast<int>(std::strlen(text));
    return StripRange(text, &length);
}

bool EndsWithPattern(const char** text, int* length, const char* pattern) {
    if (!text || !*text || !length || !pattern) return false;
    const int patternLength = static_cast<int>(std::strlen(pattern));
    if (patternLength > *length) return false;
    // The start pointer stays put: for "Foo12" and "$$" the tail begins at 3, and the length drops
    // from 5 to 3.
    const char* tail = *text + (*length - patternLength);
    for (int i = 0; i < patternLength; ++i) {
        const char p = pattern[i];
        const char c = tail[i];
        if (p == '$' ? !(c >= '0' && c <= '9') : p != c) return false;
    }
    *length -= patternLength;
    return true;
}
