#pragma once

#include <cstdint>

// Bit numbers of the processor feature word; bits not listed are never set.
enum NoxCpuFeatureBit : int {
    NoxCpuBitSSE2 = 2,
    NoxCpuBitSSE3 = 3,
    NoxCpuBitSSSE3 = 4,
    NoxCpuBitSSE41 = 5,
    NoxCpuBitSSE42 = 6,
    NoxCpuBitSSE4a = 7,
    NoxCpuBit64Bit = 9,
    NoxCpuBitMultiCore = 10,  // more than 1 logical processor
    NoxCpuBitManyCore = 11,   // more than 3 logical processors
    NoxCpuBitHyperThreading = 14,
    NoxCpuBitAVX = 15,
    NoxCpuBitAVX2 = 16,
    NoxCpuBitCMPXCHG8B = 17,
    NoxCpuBitCMPXCHG16B = 18,
};

// The same features as masks of the feature word.
enum NoxCpuFeatureFlags : uint32_t {
    NoxCpuSSE2 = 1u << NoxCpuBitSSE2,
    NoxCpuSSE3 = 1u << NoxCpuBitSSE3,
    NoxCpuSSSE3 = 1u << NoxCpuBitSSSE3,
    NoxCpuSSE41 = 1u << NoxCpuBitSSE41,
    NoxCpuSSE42 = 1u << NoxCpuBitSSE42,
    NoxCpuSSE4a = 1u << NoxCpuBitSSE4a,
    NoxCpu64Bit = 1u << NoxCpuBit64Bit,
    NoxCpuMultiCore = 1u << NoxCpuBitMultiCore,
    NoxCpuManyCore = 1u << NoxCpuBitManyCore,
    NoxCpuHyperThreading = 1u << NoxCpuBitHyperThreading,
    NoxCpuAVX = 1u << NoxCpuBitAVX,
    NoxCpuAVX2 = 1u << NoxCpuBitAVX2,
    NoxCpuCMPXCHG8B = 1u << NoxCpuBitCMPXCHG8B,
    NoxCpuCMPXCHG16B = 1u << NoxCpuBitCMPXCHG16B,
};

// The process-wide processor record, filled once before main. The kernel
// dispatchers read featureFlags directly.
struct NoxCpuInfoRecord {
    uint32_t featureFlags;
    uint32_t logicalProcessors;  // at least 1 once detected
    uint32_t clockMHz;           // 0 when the system does not report it
};
extern NoxCpuInfoRecord NoxCpuInfo;
extern uint8_t NoxCpuInfoDetected;

// Fills NoxCpuInfo on the first call; returns 1.
int NoxDetectCpuFeatures();
// Detect, then answer the feature bit (0 or 1) or the field.
int NoxHasCpuFeature(int bit);
int NoxGetLogicalCpuCount();
int NoxGetCpuMHz();
// Detect, then answer the whole feature word.
uint32_t NoxGetCpuFeatureFlags();

// Executes CPUID and stores EAX, EBX, ECX, EDX; returns EAX.
uint32_t NoxCpuId(int leaf, int subleaf, uint32_t out[4]);
