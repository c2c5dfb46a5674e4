#pragma once

#include <cstdint>
#include <functional>

// Test control of the chip code's waits: while a recorder is installed no
// wait sleeps; each is handed to the recorder and returns at once.
namespace KX200_DelayTesting {

enum class SleepKind { Microseconds, Nanoseconds };

using Recorder = std::function<void(SleepKind kind, int64_t amount)>;

// An empty recorder restores real sleeping.
void SetRecorder(Recorder recorder);

} // namespace KX200_DelayTesting
