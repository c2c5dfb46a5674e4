#pragma once

#include "tests/support/GuardedMemory.h"

#include <cstdint>
#include <memory>

// A decoded frame's three planes with readable margins around each, every
// plane in its own guarded mapping that ends at a PROT_NONE page: 32 lines
// and 32 bytes around luma, 32 lines and 16 bytes around chroma, so that a
// prediction read that the kernels' window test lets through stays inside:
// a luma block reaches 16 samples right and up to 32 frame lines below the
// tested sample; chroma is not tested, and with the f_codes the host accepts
// (at most 9) a chroma block of a tested half starts at most some 14 lines
// above or 6 below its plane (the narrowest pictures) and reaches 25 lines
// further down. Where chroma is halved horizontally the luma pitch is twice
// the chroma pitch. Plane pointers address line 0, sample 0 of the picture.
class CMpegFrameBuffer {
public:
    static constexpr int kLumaMarginLines = 32;
    static constexpr int kLumaMarginBytes = 32;
    static constexpr int kChromaMarginLines = 32;
    static constexpr int kChromaMarginBytes = 16;

    // mbWidth x mbHeight macroblocks (frame rows); chroma halved by the shifts.
    CMpegFrameBuffer(int mbWidth, int mbHeight, int chromaShiftX, int chromaShiftY);

    // The luma pitch a picture of mbWidth macroblocks gets (the chroma pitch is
    // this halved when chroma is halved horizontally).
    static int LumaPitchFor(int mbWidth) { return mbWidth * 16 + 2 * kLumaMarginBytes; }

    uint8_t* Plane(int plane) const { return mPlanes[plane]; }
    int Pitch(int plane) const { return plane == 0 ? mLumaPitch : mChromaPitch; }
    int Width(int plane) const { return plane == 0 ? mLumaWidth : mChromaWidth; }
    int Lines(int plane) const { return plane == 0 ? mLumaLines : mChromaLines; }
    int ChromaShiftX() const { return mChromaShiftX; }
    int ChromaShiftY() const { return mChromaShiftY; }
    // The readable range of a plane, margins included.
    const uint8_t* RegionBegin(int plane) const { return mMemory[plane]->End() - mRegionSize[plane]; }
    const uint8_t* RegionEnd(int plane) const { return mMemory[plane]->End(); }

    // Sets every sample of the picture and its margins.
    void Fill(uint8_t value);

private:
    int mLumaWidth, mLumaLines, mChromaWidth, mChromaLines;
    int mLumaPitch, mChromaPitch;
    int mChromaShiftX, mChromaShiftY;
    std::unique_ptr<GuardedMemory> mMemory[3];
    size_t mRegionSize[3] = {};
    uint8_t* mPlanes[3] = {};
};
