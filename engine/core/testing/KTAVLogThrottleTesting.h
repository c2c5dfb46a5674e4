#pragma once

#include <functional>
#include <string>

// Test control of the log throttles: while a capture sink is installed,
// every message that a throttle lets pass is handed to it (function text and
// formatted message) instead of being dropped. Only tests include this.
namespace KTAVLogThrottleTesting {

using CaptureSink = std::function<void(const std::string& function, const std::string& message)>;

// Replaces any earlier sink; an empty sink removes it.
void SetCaptureSink(CaptureSink sink);

} // namespace KTAVLogThrottleTesting
