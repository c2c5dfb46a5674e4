#pragma once

// Turning JSON text into trees. The reader is lenient: it accepts upper-case
// literals, trailing commas, raw control bytes in strings and a "+" before a
// number, and returns whatever it read before the first thing it cannot read.
// It never fails visibly, but it tells a caller who asks whether the text was
// read whole: a damaged number, an unknown or cut escape or a cut container
// make it not whole.

#include <cstddef>

#include "portable-core/JSON/CQJSONArray.h"
#include "portable-core/JSON/CQJSONObject.h"

// Containers nested deeper than this end the enclosing container, so that
// damaged text cannot exhaust the stack.
constexpr int kCQJSONMaxDepth = 512;

// Each returns a new node with one reference: an empty container when the
// text is null or does not start (after white space) with "{" or "[".
// *wholeText, when given, is set true only when the text held one complete
// value that every container closed properly, followed by white space only.
CQJSONObject* ParseObjectText(const char* text, bool* wholeText = nullptr);
CQJSONArray* ParseArrayText(const char* text, bool* wholeText = nullptr);

// The same over a counted range; a NUL byte ends the text early. *tooDeep,
// when given, tells whether the text was cut at a container nested deeper
// than kCQJSONMaxDepth, which makes it not whole.
CQJSONObject* ParseObjectText(const char* text, size_t length, bool* wholeText, bool* tooDeep = nullptr);
CQJSONArray* ParseArrayText(const char* text, size_t length, bool* wholeText, bool* tooDeep = nullptr);
