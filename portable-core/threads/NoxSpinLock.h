#pragma once

// Spin locks: a 32-bit word, 0 free and 1 held, for sections of a few loads
// and stores. Every acquire and release is a sequentially consistent
// compare-and-swap, which orders memory like a full fence on both sides.

// Stores 0; nothing for a null pointer.
void NoxSpinLockInit(int* lock);
void NoxSpinLockDestroy(int* lock);
// A null lock counts as acquired. Without wait, false when the word is held.
bool NoxSpinLockAcquire(int* lock, bool wait);
// A null lock gives true; false when the word was not held.
bool NoxSpinLockRelease(int* lock);
