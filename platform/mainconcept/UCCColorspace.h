#pragma once

#include <cstdint>

// The colour-space transform: scales and converts one picture into another
// in a single call, described by frame layouts and frame-buffer records.

// One picture's layout: 22 little-endian 32-bit fields (88 bytes).
struct UCCFrameLayout {
    uint32_t width;
    uint32_t height;
    uint32_t fourCC;
    uint32_t planeCount;
    uint32_t stride[4];
    uint32_t offset[4];
    uint32_t totalSize;
    uint32_t planeHeight[4];
    uint32_t reserved[5];
};
static_assert(sizeof(UCCFrameLayout) == 88, "the frame layout is 88 bytes");

// Sizes of the records the caller zeroes and hands in.
constexpr int kUCCFrameBufferSize = 2728;
constexpr int kUCCTransformParametersSize = 2592;

// Results of UCC_Transform.
constexpr int kUCCOk = 0;
constexpr int kUCCOutOfMemory = 1;
constexpr int kUCCInvalidParameter = 2;

using UCCCallbackFunction = int (*)(void*, int, const char*);
using UCCHandle = void*;

// A transform handle, null when none could be made.
UCCHandle UCC_Create(UCCCallbackFunction callback);
// Fills a zeroed frame-buffer record for the picture at data with layout.
int UCC_InitFrameBuffer(void* frameBuffer, uint8_t* data, const UCCFrameLayout* layout);
// Writes the picture of source into destination: 0 done, 1 out of memory,
// 2 a record the transform cannot use.
int UCC_Transform(UCCHandle handle, void* destination, const void* source, const void* parameters);
void UCC_Destroy(UCCHandle handle);
