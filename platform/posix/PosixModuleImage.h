#pragma once

#include <cstddef>

// Whether the address lies in the image of the main executable (not in a
// shared library). False when the loader cannot place the address.
bool PosixIsInMainExecutable(const void* address);

// Copies size bytes from an address of this process without risking a
// fault: false when any byte is not readable.
bool PosixReadOwnMemory(const void* address, void* out, size_t size);
