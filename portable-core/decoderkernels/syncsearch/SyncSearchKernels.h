#pragma once

#include <cstdint>

// The forms of the scanners of UFASTSYNCSEARCH.h, all with the same contract:
// the scalar reference, which tests every start position in turn, and the
// SSSE3 form, which tests a 32-byte block at once.

using SyncSearchKernel = const uint8_t* (*)(const uint8_t* buffer, int32_t blocks, uint32_t pattern);

struct SyncSearchKernelSet {
    SyncSearchKernel startCode;
    SyncSearchKernel startCodeOrEscape;
    SyncSearchKernel escapable;
    SyncSearchKernel pattern3;
    SyncSearchKernel pattern4;
};

extern const SyncSearchKernelSet kSyncSearchScalar;
extern const SyncSearchKernelSet kSyncSearchSSSE3;  // only where the processor has SSSE3

// The form for the processor, read from the feature word on every call.
const SyncSearchKernelSet& SyncSearchSelectKernels();
