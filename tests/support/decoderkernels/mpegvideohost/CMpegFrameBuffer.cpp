/*
 * Lays out each plane so that its lower margin ends at the guard page, points the plane pointer at
 * the picture's first sample and fills picture and margins with one value.
 */
#include "tests/support/decoderkernels/mpegvideohost/CMpegFrameBuffer.h"

#include <cstring>

CMpegFrameBuffer::CMpegFrameBuffer(int mbWidth, int mbHeight, int chromaShiftX, int chromaShiftY)
    : mLumaWidth(mbWidth * 16),
      mLumaLines(mbHeight * 16),
      mChromaWidth((mbWidth * 16) >> chromaShiftX),
      mChromaLines((mbHeight * 16) >> chromaShiftY),
      mLumaPitch(LumaPitchFor(mbWidth)),
      mChromaPitch(LumaPitchFor(mbWidth) >> chromaShiftX),
      mChromaShiftX(chromaShiftX),
      mChromaShiftY(chromaShiftY)
{
    for (int plane = 0; plane < 3; ++plane) {
        const int marginLines = plane == 0 ? kLumaMarginLines : kChromaMarginLines;
        const int marginBytes = plane == 0 ? kLumaMarginBytes : kChromaMarginBytes;
        // Pitch already includes the side margins: 22 macroblocks give 352 + 64 = 416 bytes.
        const size_t size = size_t(Pitch(plane)) * size_t(Lines(plane) + 2 * marginLines);
        mMemory[plane] = std::make_unique<GuardedMemory>(size);
        mRegionSize[plane] = size;
        // Flush against the trailing guard; the pitch is a multiple of 16, so the plane stays aligned.
        uint8_t* region = mMemory[plane]->End() - size;
        // Steps over the upper margin lines and the left margin; at pitch 416 luma starts 32 * 416
        // + 32 = 13344 bytes into the region.
        mPlanes[plane] = region + size_t(marginLines) * size_t(Pitch(plane)) + size_t(marginBytes);
    }
    Fill(0x80);
}

void CMpegFrameBuffer::Fill(uint8_t value)
{
    for (int plane = 0; plane < 3; ++plane)
        std::memset(const_cast<uint8_t*>(RegionBegin(plane)), value, mRegionSize[plane]);
}
