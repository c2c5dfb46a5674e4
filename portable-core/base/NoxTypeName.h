#pragma once

// Reduction of a compiler's type-name text to the bare name.

// Skips leading decimal digits while more than one character remains, then one
// leading "class ", "struct ", "union " or "enum "; shortens *length to match
// and returns the new start.
char* StripTypeKeyword(char* text, int* length);
const char* StripTypeKeyword(const char* text);

// True when the text of the given length ends with the pattern, where '$'
// matches any decimal digit; the length is then shortened by the pattern's.
bool EndsWithPattern(const char** text, int* length, const char* pattern);
