#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/TResamplingFilterCoefficients.h"

// The one argument of every conversion kernel. The converter front end fills
// it on its stack for one call; the kernel reads the source, writes the
// destination's planes and reports through mStatus.
struct QVKernelContext {
    // The source as the converter's search left it (field dropping and
    // overscan applied); read only.
    const CImageBufferSpec* mSource = nullptr;
    // The destination, its planes already moved to the target origin.
    const CImageBufferSpec* mDest = nullptr;
    // 4 x 4 colour matrix in the MulHigh form, row by row; set only for the
    // kernels that apply a matrix.
    const int16_t* mMatrix = nullptr;
    // A 32-byte-aligned scratch area of at least kQVScratchBytes bytes; for
    // the resample unit a QVResampleFilters record; for the histogram kernel
    // the histograms.
    void* mWorkArea = nullptr;
    // Bit 0: the resample unit's vertical-only rows in 16-byte strips; bit 1:
    // the processor has SSSE3; bits 24 to 31: the rotation code.
    uint32_t mFlags = 0;
    // -1 before the call; the kernel writes a QVKernelStatus.
    int32_t mStatus = -1;
    // Columns and rows the checksum and histogram kernels leave out.
    int32_t mMarginRight = 0;
    int32_t mMarginBottom = 0;
    // The target origin in the destination, in pixels, where the front end
    // moved the destination planes to: kernels whose layout is not linear
    // (tiles) cannot turn a moved pointer back into their coordinates.
    int32_t mDestOriginX = 0;
    int32_t mDestOriginY = 0;
};

using ConverterFunction = void (*)(QVKernelContext* context);

// What a kernel writes into mStatus.
enum QVKernelStatus : int32_t {
    kQVStatusDone = 0,
    kQVStatusDoneAspectDoubled = 1,
    kQVStatusDoneAspectHalved = 2,
    kQVStatusFailed = -1,
    // The kernel cannot run here or lacks what it needs.
    kQVStatusUnavailable = -2,
};

constexpr uint32_t kQVContextFlagStrips = 1u << 0;
constexpr uint32_t kQVContextFlagSSSE3 = 1u << 1;
constexpr int kQVContextRotationShift = 24;

// The scratch area every kernel but the resample unit may use.
constexpr int kQVScratchBytes = 624;

// The resample unit's work area: its two filters (each may be null), the
// scratch area, and the column slots its row kernels fill.
struct QVResampleFilters {
    const TResamplingFilterCoefficients<short>* mHorizontal = nullptr;
    const TResamplingFilterCoefficients<short>* mVertical = nullptr;
    void* mScratch = nullptr;
    void* mUnused = nullptr;
    const uint8_t* mColumns[8] = {};
};
