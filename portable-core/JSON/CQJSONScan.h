#pragma once

#include <cstddef>

// The length of the run of plain string bytes at p (before end): printable
// ASCII other than the quote and the backslash, the bytes a JSON string
// reader copies as they are. The SSE2 form looks at 16 bytes a step; the
// scalar form is its reference.
size_t CQJSONPlainRunLength(const unsigned char* p, const unsigned char* end);
size_t CQJSONPlainRunLengthScalar(const unsigned char* p, const unsigned char* end);

// Length of the multi-byte UTF-8 sequence at s (before end) by its shape: the
// lead byte gives the length, each following byte is a continuation byte and
// the byte after the sequence is none; 0 otherwise. The values it encodes
// (overlong forms, surrogates, beyond U+10FFFF) are not looked at.
size_t CQJSONSequenceLengthByShape(const unsigned char* s, const unsigned char* end);
