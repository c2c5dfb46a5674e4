#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Differences between two runs of planar 8-bit YUV frames (Y, Cb, Cr planes
// one after another per frame, lines without padding), the first taken as the
// reference.
class CYuvComparison {
public:
    struct Layout {
        int width = 0;
        int height = 0;
        int chromaShiftX = 1;  // 1 for 4:2:0 and 4:2:2, 0 for 4:4:4
        int chromaShiftY = 1;  // 1 for 4:2:0
        size_t FrameBytes() const;
    };

    // Compares whole frames; a size that is not a whole number of frames, or
    // two runs of different sizes, make the comparison invalid.
    static CYuvComparison Compare(std::span<const uint8_t> reference, std::span<const uint8_t> test,
                                  const Layout& layout);

    bool valid = false;
    int frames = 0;
    int maxDifference = 0;        // largest absolute sample difference
    double meanDifference = 0;    // mean absolute sample difference
    double psnr = 0;              // dB over all samples; infinity when equal
    // The first differing macroblock in frame order, then macroblock raster
    // order (16x16 luma and its chroma), and the first plane of it that
    // differs (0 Y, 1 Cb, 2 Cr); all -1 when the runs are equal.
    int firstFrame = -1;
    int firstPlane = -1;
    int firstMbX = -1;
    int firstMbY = -1;
};
