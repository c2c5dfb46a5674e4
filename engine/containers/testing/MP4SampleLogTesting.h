#pragma once

#include <cstdint>

// Tests only: how often the sample log reaches its file (a negative value
// restores once a second; 0 flushes every record).
void MP4SampleLogSetFlushIntervalForTesting(int64_t microseconds);
