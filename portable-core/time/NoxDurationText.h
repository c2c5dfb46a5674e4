#pragma once

#include <cstdint>

// Field and style bits of KTAVFormatDuration.
enum KTAVDurationTextFlags : unsigned {
    KTAVDurationNanoseconds = 0x01,
    KTAVDurationMicroseconds = 0x02,
    KTAVDurationMilliseconds = 0x04,
    KTAVDurationFrames = 0x08,  // with framesPerSecond > 0; replaces the three above
    KTAVDurationSeconds = 0x10,
    KTAVDurationMinutes = 0x20,
    KTAVDurationHours = 0x40,
    KTAVDurationDays = 0x80,
    KTAVDurationUnitLetters = 0x100,  // "1h 2m 5s" instead of "1:02:05"
    KTAVDurationPadFirst = 0x200,     // zero-pad the first field too (without letters)
    KTAVDurationSkipZero = 0x400,     // with letters: leave out fields whose value is 0
};

// Writes a duration in nanoseconds as text, largest field first: '1h 2m 5s
// 250ms' or '1:02:05'. A field that is not chosen carries its value into the
// next smaller one. A size of 0 writes nothing; otherwise at most size - 1
// characters and a NUL (a negative size means no limit). An empty result is
// '0s'; a negative duration is written as '-' and its magnitude.
void KTAVFormatDuration(const int64_t& ns, char* out, int size, unsigned flags, int framesPerSecond);
