#pragma once

#include <cstdint>

// The local time of day as "HH:MM:SS.tttt " (ten-thousandths of a second,
// then one blank), the stamp that starts every log line. Zeros when the wall
// clock cannot be read; a null buffer gives "---". Returns the text.
const char* FormatLogTimeOfDay(char* buf, int size);
// The same for a given wall-clock time (seconds and microseconds since 1970).
const char* FormatLogTimeOfDayAt(int64_t seconds, int64_t microseconds, char* buf, int size);

// The local date and time in the locale's form ("%x, %X"); "---" for a null
// buffer.
const char* FormatLocalDateTime(char* buf, int size);
