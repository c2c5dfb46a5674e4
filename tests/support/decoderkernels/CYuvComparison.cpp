/*
 * Compares two runs of planar 8-bit frames in two passes: the first gathers the difference figures
 * over all bytes, the second looks for the first differing macroblock and runs only if something
 * differs. Planes describes where the three planes lie in a frame, and both the frame size and the
 * search rely on it.
 */
#include "tests/support/decoderkernels/CYuvComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// One plane within a frame: its byte offset from the frame's start, its size in samples, and the
// shifts that turn luma positions into positions in this plane.
struct Plane {
    size_t offset;
    int width;
    int height;
    int shiftX;
    int shiftY;
};

void Planes(const CYuvComparison::Layout& layout, Plane planes[3])
{
    // Rounds up so that an odd luma size keeps its last chroma column or row: width 5 with shift 1
    // gives 3.
    const int chromaWidth = (layout.width + (1 << layout.chromaShiftX) - 1) >> layout.chromaShiftX;
    const int chromaHeight = (layout.height + (1 << layout.chromaShiftY) - 1) >> layout.chromaShiftY;
    const size_t luma = size_t(layout.width) * layout.height;
    const size_t chroma = size_t(chromaWidth) * chromaHeight;
    planes[0] = {0, layout.width, layout.height, 0, 0};
    planes[1] = {luma, chromaWidth, chromaHeight, layout.chromaShiftX, layout.chromaShiftY};
    planes[2] = {luma + chroma, chromaWidth, chromaHeight, layout.chromaShiftX, layout.chromaShiftY};
}

} // namespace

size_t CYuvComparison::Layout::FrameBytes() const
{
    Plane planes[3];
    Planes(*this, planes);
    // The third plane comes last, so its end is the frame size. A 5x3 frame with both shifts 1
    // takes 15 + 6 + 6 = 27 bytes.
    return planes[2].offset + size_t(planes[2].width) * planes[2].height;
}

CYuvComparison CYuvComparison::Compare(std::span<const uint8_t> reference, std::span<const uint8_t> test,
                                       const Layout& layout)
{
    CYuvComparison result;
    const size_t frameBytes = layout.FrameBytes();
    // The size checks stand before the modulo so that a zero width or height returns before
    // dividing by a frame size of 0.
    if (layout.width <= 0 || layout.height <= 0 || reference.size() != test.size() ||
        reference.size() % frameBytes != 0)
        return result;
    result.valid = true;
    result.frames = int(reference.size() / frameBytes);

    uint64_t absoluteSum = 0;
    double squaredSum = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const int difference = std::abs(int(reference[i]) - int(test[i]));
        absoluteSum += unsigned(difference);
        squaredSum += double(difference) * difference;
        if (difference > result.maxDifference)
            result.maxDifference = difference;
    }
    const double samples = double(reference.size());
    result.meanDifference = samples > 0 ? double(absoluteSum) / samples : 0;
    // Equal input would divide by zero, so it gets infinity; empty input ends up here too, as
    // valid with 0 frames. If every sample is off by 1 the result is about 48.13 dB.
    result.psnr = squaredSum == 0 ? std::numeric_limits<double>::infinity()
                                  : 10 * std::log10(255.0 * 255.0 * samples / squaredSum);
    if (result.maxDifference == 0)
        return result;

    Plane planes[3];
    Planes(layout, planes);
    const int mbColumns = (layout.width + 15) / 16;
    const int mbRows = (layout.height + 15) / 16;
    for (int frame = 0; frame < result.frames; ++frame) {
        const size_t base = size_t(frame) * frameBytes;
        for (int mbY = 0; mbY < mbRows; ++mbY) {
            for (int mbX = 0; mbX < mbColumns; ++mbX) {
                // Checks all three planes of a macroblock before moving to the next, so the result
                // is the first macroblock in raster order, not the first differing byte in memory.
                for (int p = 0; p < 3; ++p) {
                    const Plane& plane = planes[p];
                    // Maps the macroblock into the plane and clips it at the plane's edge. Column
                    // 1 covers luma samples 16 to 31, and chroma samples 8 to 15 with shift 1.
                    const int x0 = (mbX * 16) >> plane.shiftX, x1 = std::min(((mbX + 1) * 16) >> plane.shiftX, plane.width);
                    const int y0 = (mbY * 16) >> plane.shiftY, y1 = std::min(((mbY + 1) * 16) >> plane.shiftY, plane.height);
                    for (int y = y0; y < y1; ++y) {
                        const size_t row = base + plane.offset + size_t(y) * plane.width;
                        for (int x = x0; x < x1; ++x) {
                            if (reference[row + x] != test[row + x]) {
                                result.firstFrame = frame;
                                result.firstPlane = p;
                                result.firstMbX = mbX;
                                result.firstMbY = mbY;
                                return result;
                            }
                        }
                    }
                }
            }
        }
    }
    return result;
}
