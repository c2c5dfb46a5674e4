#pragma once

#include <cstdint>

// Build-date texts in the compiler's form: "Feb 29 2000" and "13:05:09".

// "+hhmm" or "-hhmm" (sign optional, exactly four digits, at most 2358) as
// seconds; anything else 0.
int ParseTimeZoneOffset(const char* text);

// Seconds since 1970 (UTC) of a local build date and time; an offset outside
// +-86400 s counts as -28800. 0 for a date that does not parse or lies outside
// 1970-2199; the date alone when the time does not parse.
int64_t ParseBuildDateTime(const char* date, const char* time, int tzOffset);

// The reverse: writes up to 12 bytes of date and 9 bytes of time, each only
// when its buffer is given.
void FormatBuildDateTime(char* date, char* time, int64_t seconds, int tzOffset);

// A positive time plus the (clamped) offset; others unchanged.
int64_t UtcToLocalSeconds(int64_t seconds, int tzOffset);

// The build time of the portable core itself.
int64_t GetBuildTime(int tzOffset);
