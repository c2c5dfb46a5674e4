#pragma once

// Text helpers shared by the portable core and the engine: bounded C strings,
// character-set conversion, a strict UTF-8 check, search/replace/split/join
// and URL encoding of std::string values.

#include <cstddef>
#include <string>
#include <vector>

// Appends text to the NUL-terminated text in buffer, writing at most capacity
// bytes in all; the buffer stays terminated. Null pointers do nothing.
void KTAVStringAppendBounded(char* buffer, int capacity, const char* text);

// A calloc'ed copy of at most maxLength bytes of text, NUL-terminated; null
// when the allocation fails. The caller frees it with free().
char* KTAVStringDuplicate(const char* text, int maxLength);

// Converts inputLength bytes from fromCode to toCode (iconv names) into
// output through a work area of 4096 bytes (a longer result fails). On
// success the first min(produced, outputSize) bytes are written and
// the rest of output is zero-filled. On failure output receives a bounded copy
// of the input (up to its first NUL) and the answer is false.
bool KTAVConvertTextEncoding(const char* input, int inputLength, const char* fromCode,
                             char* output, size_t outputSize, const char* toCode);

// The same into a std::string (up to the first NUL of the result); out is
// empty on any failure.
bool KTAVConvertTextEncodingToString(const char* input, unsigned length, const char* fromCode,
                                     std::string& out, const char* toCode);

// Length of the well-formed UTF-8 sequence that starts at s, looking at no
// more than available bytes: 1 for ASCII, 2 to 4 for a multi-byte sequence,
// 0 for a broken, overlong, surrogate or too large one, or none at all.
size_t KTAVUTF8SequenceLength(const unsigned char* s, size_t available);

// True when the byte range is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF). An empty range is valid.
bool KTAVIsValidUTF8(const char* data, size_t length);

bool KTAVStringStartsWith(const std::string& text, const std::string& prefix);
bool KTAVStringEndsWith(const std::string& text, const std::string& suffix);
bool KTAVStringContains(const std::string& text, const std::string& part);

std::string KTAVStringReplaceFirst(const std::string& text, const std::string& search,
                                   const char* replacement);
// Replaces every occurrence, scanning left to right; inserted text is never
// searched again.
std::string KTAVStringReplaceAll(const std::string& text, const std::string& search,
                                 const std::string& replacement);

// The pieces between separators; the piece after the last separator is always
// there ("" gives one empty piece). An empty separator gives the whole text as
// the one piece.
std::vector<std::string> KTAVStringSplit(const std::string& text, const std::string& separator);

// Joins parts; the separator goes before a part only once the text built so
// far is not empty.
std::string KTAVStringJoin(const std::vector<std::string>& parts, const std::string& separator);

// Percent-encoded text for URLs; the empty string for an empty text.
std::string KTAVURLEncodeString(const std::string& text);
