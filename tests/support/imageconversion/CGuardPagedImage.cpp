/*
 * Places each image plane against an inaccessible page and finds which bytes around and inside it
 * have changed. The constructor settles the row lengths, then Map sizes, maps and poisons the
 * planes and stores their addresses in the spec. A test runs its code on that spec and asks for
 * the lost poison, which Visit finds by scanning every accessible byte. Scans work from the spec
 * saved at construction, so cropping the live spec does not move the layout they check against.
 */
#include "tests/support/imageconversion/CGuardPagedImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

constexpr size_t kDescribedBytes = 8;

size_t GetPageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// With a step of 4096, 5000 becomes 8192 and 0 stays 0.
size_t RoundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

// The element columns and rows of a plane that a full-resolution rectangle
// touches.
struct PlaneWindow {
    int64_t firstElement = 0;
    int64_t endElement = 0;
    int64_t firstRow = 0;
    int64_t endRow = 0;
};

int64_t FloorShift(double value, int shift) { return static_cast<int64_t>(std::floor(value)) >> shift; }

// Rounds an end edge up where FloorShift rounds a start edge down, so partly covered elements
// count as inside: with shift 1, pixels 5 to 9 give elements 2 up to but not including 5.
int64_t CeilShift(double value, int shift)
{
    const int64_t whole = static_cast<int64_t>(std::ceil(value));
    return (whole + (int64_t{1} << shift) - 1) >> shift;
}

}  // namespace

CGuardPagedImage::CGuardPagedImage(const CImageTraits& traits) : CGuardPagedImage(traits, Options{}) {}

CGuardPagedImage::CGuardPagedImage(const CImageTraits& traits, const Options& options)
{
    // Copies just the traits part of the spec; Map needs it for the plane sizes and fills in the
    // plane pointers itself.
    static_cast<CImageTraits&>(mSpec) = traits;
    const int planeCount = GetPlaneCount(traits.mFormat.mPixelFormat);
    if (options.mRowPadding != 0) {
        if (mSpec.mGeometry.mForcedAllocWidth != 0) {
            mSpec.mGeometry.mForcedAllocWidth += options.mRowPadding;
        } else {
            for (int plane = 0; plane < planeCount; ++plane)
                mSpec.mPlaneAllocWidth[plane] = traits.GetPlaneAllocWidth(plane) + options.mRowPadding;
        }
    }
    Map(options);
    // Saved after Map so that ResetSpec also brings back the plane pointers.
    mOriginalSpec = mSpec;
}

CGuardPagedImage::~CGuardPagedImage()
{
    for (Plane& plane : mPlanes)
        if (plane.mapping)
            munmap(plane.mapping, plane.mappingSize);
}

void CGuardPagedImage::Map(const Options& options)
{
    const size_t page = GetPageSize();
    const int planeCount = GetPlaneCount(mSpec.mFormat.mPixelFormat);
    for (int index = 0; index < planeCount; ++index) {
        Plane& plane = mPlanes[index];
        const int64_t size = mSpec.GetPlaneByteSize(index);
        // Checked before the cast, which would turn a negative size into a huge one.
        if (size < 0)
            throw std::invalid_argument("CGuardPagedImage: traits give a plane of negative size");
        plane.size = static_cast<size_t>(size);
        if (options.mStartOffsetMod16 >= 0) {
            // start = guard - size - slack must be congruent to the offset.
            const size_t wanted = static_cast<size_t>(options.mStartOffsetMod16 & 15);
            // The guard page starts on a multiple of 16, so size plus slack decides the start's
            // remainder. For size 100 and offset 3, 103 % 16 is 7 and the slack is 9; the plane
            // then starts 109 bytes before the guard, which is 3 modulo 16.
            plane.slack = (16 - (plane.size + wanted) % 16) % 16;
        }
        plane.accessibleSize = RoundUp(plane.size + plane.slack, page);
        // An empty plane without slack still gets one accessible page, all of it checked as lying
        // before the plane.
        if (plane.accessibleSize == 0)
            plane.accessibleSize = page;
        plane.mappingSize = plane.accessibleSize + page;
        void* mapping = mmap(nullptr, plane.mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            throw std::runtime_error("CGuardPagedImage: mmap failed");
        plane.mapping = static_cast<uint8_t*>(mapping);
        if (mprotect(plane.mapping + plane.accessibleSize, page, PROT_NONE) != 0)
            throw std::runtime_error("CGuardPagedImage: mprotect failed");
        // Measured back from the guard page, so spare bytes from page rounding lie in front: 5000
        // bytes without slack in two 4096-byte pages start at 3192.
        plane.start = plane.mapping + plane.accessibleSize - plane.slack - plane.size;
        mSpec.mPlanes[index] = plane.start;
    }
    Poison();
}

void CGuardPagedImage::Poison()
{
    for (Plane& plane : mPlanes)
        if (plane.mapping)
            std::memset(plane.mapping, kPoison, plane.accessibleSize);
}

void CGuardPagedImage::FillRandom(uint32_t seed)
{
    std::mt19937 generator(seed);
    // One generator runs through the planes in order, so a plane's bytes depend on the seed and on
    // the sizes of the planes before it. Slack and leading bytes keep their poison.
    for (Plane& plane : mPlanes)
        for (size_t i = 0; i < plane.size; ++i)
            plane.start[i] = static_cast<uint8_t>(generator() >> 24);
}

size_t CGuardPagedImage::Visit(const CImageRect* target, std::string* description, bool tiled) const
{
    const int32_t format = mOriginalSpec.mFormat.mPixelFormat;
    size_t lost = 0;
    for (int index = 0; index < 4; ++index) {
        const Plane& plane = mPlanes[index];
        if (!plane.mapping)
            continue;
        const int64_t rowBytes = mOriginalSpec.GetPlaneRowBytes(index);
        const int bytesPerElement = GetBytesPerElement(format, index);
        PlaneWindow window;
        // Without a target the window goes unused and each changed byte counts as lost.
        if (target) {
            const int hs = GetHorizontalShift(format, index);
            const int vs = GetVerticalShift(format, index);
            window = {FloorShift(target->mLeft, hs), CeilShift(target->mRight, hs), FloorShift(target->mTop, vs),
                      CeilShift(target->mBottom, vs)};
        }
        for (size_t i = 0; i < plane.accessibleSize; ++i) {
            const uint8_t* byte = plane.mapping + i;
            if (*byte == kPoison)
                continue;
            const char* where = "in the plane";
            if (byte < plane.start) {
                where = "before the plane";
            } else if (byte >= plane.start + plane.size) {
                where = "after the plane";
            } else if (target && rowBytes > 0 && bytesPerElement > 0) {
                const int64_t offset = byte - plane.start;
                int64_t row = offset / rowBytes;
                int64_t column = offset % rowBytes;
                if (tiled) {
                    const int64_t band = offset / (16 * rowBytes);
                    const int64_t inBand = offset % (16 * rowBytes);
                    row = 16 * band + inBand % 1024 / 64;
                    column = 64 * (inBand / 1024) + inBand % 64;
                }
                // A tile can reach past the row length when that is not a multiple of 64; such
                // bytes get element -1 to keep them out of the window.
                const int64_t element = column < rowBytes ? column / bytesPerElement : -1;
                if (row >= window.firstRow && row < window.endRow && element >= window.firstElement &&
                    element < window.endElement)
                    continue;
            }
            if (description && lost < kDescribedBytes) {
                // Negative for a byte before the plane, in which case no row is printed. The
                // printed row and byte are linear ones, in tiled scans too.
                const int64_t offset = byte - plane.start;
                *description += "plane " + std::to_string(index) + " " + where + " at offset " +
                                std::to_string(offset);
                if (rowBytes > 0 && offset >= 0 && offset < static_cast<int64_t>(plane.size))
                    *description += " (row " + std::to_string(offset / rowBytes) + ", byte " +
                                    std::to_string(offset % rowBytes) + ")";
                *description += " holds " + std::to_string(*byte) + "\n";
            }
            ++lost;
        }
    }
    // The total includes the eight bytes already described.
    if (description && lost > kDescribedBytes)
        *description += "... " + std::to_string(lost) + " bytes in all\n";
    return lost;
}

size_t CGuardPagedImage::CountLostPoison(const CImageRect& target) const { return Visit(&target, nullptr); }

std::string CGuardPagedImage::DescribeLostPoison(const CImageRect& target) const
{
    std::string description;
    Visit(&target, &description);
    return description;
}

std::string CGuardPagedImage::DescribeLostPoisonInTiles64x16(const CImageRect& target) const
{
    std::string description;
    Visit(&target, &description, true);
    return description;
}

std::string CGuardPagedImage::DescribeLostPoison() const
{
    std::string description;
    Visit(nullptr, &description);
    return description;
}
