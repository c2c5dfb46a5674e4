#pragma once

// Shared constants, fourth group: the minimum intervals of the units' log
// throttles and the names of the engine's trace log files.

#include "engine/core/KTAVConstantsFileNames.h"
#include "engine/core/KTAVDuration.h"

// Plain values, whatever the order in which source files initialise.
static constexpr KTAVDuration kKTAVDurationOneMinute = KTAVDuration::OneMinute();
static constexpr KTAVDuration kKTAVDurationTwoMinutes(kKTAVDurationOneMinute.GetMicroseconds() * 2);

static const std::string kKTAVLogFilePrefix = "Trace";
static const std::string kKTAVLogFileExtension = ".log";
static const std::string kKTAVLogFileName = kKTAVLogFilePrefix + kKTAVLogFileExtension;
