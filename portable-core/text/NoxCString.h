#pragma once

// Null-tolerant C-string and C-heap helpers.

// strlen, 0 for null.
int SafeStrLen(const char* text);

// Both null 0, only a null -1, only b null 1; otherwise compares bytes as
// signed 8-bit values and returns -1, 0 or 1.
int NoxStrCmp(const char* a, const char* b);

// A C-heap copy (free with NoxFree); null copies as the empty string. Null
// when the allocation fails.
char* NoxStrDup(const char* text);

void* NoxMalloc(unsigned size);
void NoxFree(void* block);
void NoxMemMove(void* destination, const void* source, unsigned length);

// A static text of 4 x level blanks, at most 104; a negative level counts as 0.
const char* NoxIndent(int level);
