#pragma once

#include <cstddef>

// The length of the run of plain string bytes at p (before end): printable
// ASCII other than the quote and the backslash, the bytes a JSON string
// reader copies as they are. The SSE2 form looks at 16 bytes a step; the
// scalar form is its reference.
size_t CQJSONPlainRunLength(const unsigned char* p, const unsigned char* end);
size_t CQJSONPlainRunLengthScalar(const unsigned char* p, const unsigned char* end);
