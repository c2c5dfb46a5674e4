#pragma once

#include <cstdint>

class CLogText;

// Appends a duration as unit-lettered fields ("1h 2m 5s 250ms"), fields of
// value 0 left out; 0 is "0s".
void AppendDurationText(CLogText& text, int64_t durationNs);
