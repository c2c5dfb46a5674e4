#pragma once

#include <atomic>
#include <cstdint>

// Serial numbers of recycled objects: 1 to 2,147,483,647, then 1 again.
int32_t NextRecycledObjectSerial();

// This module's own counter, and the pointer to the counter in use (null
// until the first serial is drawn). The app-wide registry may point it at the
// process-wide counter and back.
std::atomic<int32_t>& ModuleRecycledObjectSerialCounter();
std::atomic<std::atomic<int32_t>*>& CurrentRecycledObjectSerialCounter();
