#pragma once

#include <cstdint>

// The registry ID of a GPU that has none of its own, from its name: never 0
// and never the multiplex ID INT64_MAX.
uint64_t HashGPUName(const char* text, int length);
// The hash word pair moved off the two reserved values (x 0x3000005 + 2341,
// wrapping); any other value unchanged.
uint64_t AvoidReservedGPURegistryIDs(uint64_t value);
