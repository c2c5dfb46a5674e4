// The scanners' entry points: each call takes the form the feature word names.
#include "portable-core/decoderkernels/syncsearch/UFASTSYNCSEARCH.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/syncsearch/SyncSearchKernels.h"

const SyncSearchKernelSet& SyncSearchSelectKernels()
{
    // The SSSE3 set may be called only when the processor's bit is set, since its instructions
    // would fault elsewhere; with the bit clear the portable scalar set takes over.
    return (NoxCpuInfo.featureFlags & NoxCpuSSSE3) != 0 ? kSyncSearchSSSE3 : kSyncSearchScalar;
}

const uint8_t* SyncSearchStartCode(const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    return SyncSearchSelectKernels().startCode(buffer, blocks, pattern);
}

const uint8_t* SyncSearchStartCodeOrEscape(const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    return SyncSearchSelectKernels().startCodeOrEscape(buffer, blocks, pattern);
}

const uint8_t* SyncSearchEscapable(const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    return SyncSearchSelectKernels().escapable(buffer, blocks, pattern);
}

const uint8_t* SyncSearchPattern3(const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    // A set top byte would split the two forms: the scalar window holds 24 bits and could never
    // equal such a pattern, while the SSSE3 lanes compare just the low three bytes.
    return SyncSearchSelectKernels().pattern3(buffer, blocks, pattern);
}

const uint8_t* SyncSearchPattern4(const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    return SyncSearchSelectKernels().pattern4(buffer, blocks, pattern);
}

// The detour through uint32_t stops sign extension, so the result is 0xFFFFFF85, or 4294967173.
uint64_t SyncSearchUnitCode(uint64_t* slot)
{
    *slot = uint64_t(uint32_t(-123));
    return *slot;
}
