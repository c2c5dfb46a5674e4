/*
 * Treats up to four plane pointers and their image traits as one drawable surface: it lays planes
 * out, tests and crops them, and fills, reads and draws pixels. GetPlaneLayout turns the pixel
 * format and allocation sizes into shifts, element size and row length for one plane, and pixel
 * access, rectangle fills and drawing bounds rest on it. A packed colour is split per plane by
 * GetPlaneValue and put together again by GetPixel. DrawText and DrawLine clip to
 * GetDrawingBounds, then write through PutPixel, which checks each plane again. Limits come from
 * the traits, so these must describe the memory behind the pointers correctly.
 */
#include "portable-core/imageconversion/CImageBufferSpec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "portable-core/imageconversion/ImageGlyphTable.h"

namespace {

// What pixel addressing needs of one plane.
struct PlaneLayout {
    // Null means that the plane is absent or that its sizes came out negative; Holds then refuses
    // all coordinates.
    uint8_t* base = nullptr;
    int horizontalShift = 0;
    int verticalShift = 0;
    int bytesPerElement = 0;
    int64_t rowBytes = 0;
    // Counts stored elements, not pixels: a row of 640 pixels with a horizontal shift of 1 has 320
    // elements.
    int64_t elementsPerRow = 0;
    int64_t rows = 0;

    // Takes full-resolution pixel coordinates, which are shifted down to the plane's own elements
    // before the comparison. Address does no checking itself, so call it after this returned true
    // or with coordinates clipped to the same limits.
    bool Holds(int64_t x, int64_t y) const
    {
        return base && x >= 0 && y >= 0 && (x >> horizontalShift) < elementsPerRow && (y >> verticalShift) < rows;
    }
    uint8_t* Address(int64_t x, int64_t y) const
    {
        // With both shifts at 1, pixel (5, 3) lands on element 2 of row 1, so the four pixels of a
        // 2 x 2 block share one address.
        return base + (x >> horizontalShift) * bytesPerElement + (y >> verticalShift) * rowBytes;
    }
};

// Indexes mPlanes without a check, so the plane must be 0 to 3.
PlaneLayout GetPlaneLayout(const CImageBufferSpec& spec, int plane)
{
    const int32_t format = spec.mFormat.mPixelFormat;
    PlaneLayout layout;
    layout.base = spec.mPlanes[plane];
    layout.horizontalShift = GetHorizontalShift(format, plane);
    layout.verticalShift = GetVerticalShift(format, plane);
    layout.bytesPerElement = GetBytesPerElement(format, plane);
    // Widened to 64 bits first, so that the products made from it here and in Address do not
    // overflow 32 bits.
    layout.elementsPerRow = static_cast<int64_t>(spec.GetPlaneAllocWidth(plane)) >> layout.horizontalShift;
    layout.rowBytes = layout.elementsPerRow * layout.bytesPerElement;
    layout.rows = spec.GetPlaneRowCount(plane);
    // Negative sizes give no usable limits, so the plane is treated like an absent one.
    if (layout.elementsPerRow < 0 || layout.rows < 0)
        layout.base = nullptr;
    return layout;
}

// A shift by 64 is undefined in C++, so a full-width request returns the value untouched.
uint64_t LowBits(uint64_t value, int bits) { return bits >= 64 ? value : value & ((uint64_t{1} << bits) - 1); }

// The plane's part of a packed colour: its components, shifted down to bit 0.
uint64_t GetPlaneValue(const CImageBufferSpec& spec, int plane, uint64_t color)
{
    const int32_t format = spec.mFormat.mPixelFormat;
    int componentsBefore = 0;
    for (int p = 0; p < plane; ++p)
        componentsBefore += GetComponentsPerElement(format, p);
    const int bits = GetBitsPerComponent(format, plane);
    // With one 8-bit component in plane 0 and two in plane 1, plane 1 starts at bit 8 and takes 16
    // bits: colour 0x332211 gives it 0x3322.
    const int first = componentsBefore * bits;
    // Components past bit 63 have no room in the packed colour and count as 0; shifting by 64 or
    // more would be undefined.
    if (first >= 64)
        return 0;
    return LowBits(color >> first, GetComponentsPerElement(format, plane) * bits);
}

void WriteElement(uint8_t* address, int bytes, uint64_t value)
{
    switch (bytes) {
    case 1:
        *address = static_cast<uint8_t>(value);
        break;
    case 2: {
        const uint16_t element = static_cast<uint16_t>(value);
        // Copied with memcpy because the address need not be aligned for the element type.
        std::memcpy(address, &element, 2);
        break;
    }
    case 3:
        // Three-byte elements have no integer type, so they go out low byte first: 0x332211 is
        // stored as 11 22 33.
        address[0] = static_cast<uint8_t>(value);
        address[1] = static_cast<uint8_t>(value >> 8);
        address[2] = static_cast<uint8_t>(value >> 16);
        break;
    case 4: {
        const uint32_t element = static_cast<uint32_t>(value);
        std::memcpy(address, &element, 4);
        break;
    }
    case 8:
        std::memcpy(address, &value, 8);
        break;
    default:
        break;
    }
}

// The inverse of WriteElement: the same sizes and byte order, with 0 for a size it does not know.
// The two must stay in step, because blended text reads an element and writes it back.
uint64_t ReadElement(const uint8_t* address, int bytes)
{
    switch (bytes) {
    case 1:
        return *address;
    case 2: {
        uint16_t element;
        std::memcpy(&element, address, 2);
        return element;
    }
    case 3:
        return address[0] | (uint64_t{address[1]} << 8) | (uint64_t{address[2]} << 16);
    case 4: {
        uint32_t element;
        std::memcpy(&element, address, 4);
        return element;
    }
    case 8: {
        uint64_t element;
        std::memcpy(&element, address, 8);
        return element;
    }
    default:
        return 0;
    }
}

// The full-resolution extent that the present planes cover together: a loop
// bound for drawing (each pixel is still checked per plane).
void GetDrawingBounds(const CImageBufferSpec& spec, int64_t& width, int64_t& height)
{
    width = 0;
    height = 0;
    const int planeCount = GetPlaneCount(spec.mFormat.mPixelFormat);
    for (int plane = 0; plane < planeCount; ++plane) {
        const PlaneLayout layout = GetPlaneLayout(spec, plane);
        if (!layout.base)
            continue;
        // Elements are scaled back to pixels, so 320 elements with a shift of 1 count as 640. The
        // largest plane decides, which is why smaller planes still need their own check for each
        // pixel.
        width = std::max(width, layout.elementsPerRow << layout.horizontalShift);
        height = std::max(height, layout.rows << layout.verticalShift);
    }
}

int64_t ClampToInt64Range(double value, int64_t low, int64_t high)
{
    // Both comparisons are negated so that NaN falls out at the low end. Clamping before the cast
    // matters, since converting a double that does not fit int64_t is undefined.
    if (!(value > static_cast<double>(low)))
        return low;
    if (!(value < static_cast<double>(high)))
        return high;
    return static_cast<int64_t>(value);
}

// a x colour + (full - a) x old per component of the given width, for the
// coverage a of 0 to 255.
uint64_t BlendColor(uint64_t color, uint64_t old, int coverage, int bits)
{
    uint64_t result = 0;
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    // The weight is brought to the component's scale: coverage 128 stays 128 for 8 bits and
    // becomes 32768 for 16. With 8 bits, colour 200 over old 100 gives (128 x 200 + 127 x 100) >>
    // 8 = 149.
    const uint64_t weight = bits == 8 ? static_cast<uint64_t>(coverage) : static_cast<uint64_t>(coverage) << 8;
    // Needs a width of 8 or 16, which DrawText ensures: a width of 0 would never end this loop,
    // and 64 would make the mask's shift undefined.
    for (int shift = 0; shift < 64; shift += bits) {
        const uint64_t c = (color >> shift) & mask;
        const uint64_t o = (old >> shift) & mask;
        result |= (((weight * c + (mask - weight) * o) >> bits) & mask) << shift;
    }
    return result;
}

// 'A' (65) maps to entry 33. Characters outside 32 to 127 share entry 95 with character 127, so
// the index stays within 0 to 95.
int GetGlyphIndex(unsigned char character) { return (character < 32 || character > 127) ? 95 : character - 32; }

// The glyph's coverage at a fractional position (row in [0, 39), column in
// [0, 27)), interpolated between the four neighbouring samples.
int SampleGlyph(int glyph, double row, double column)
{
    // Truncation equals floor here because both positions are non-negative. The neighbours at r +
    // 1 and c + 1 are read unconditionally, so the caller must keep the position short of the last
    // row and column, as DrawText does.
    const int r = static_cast<int>(row);
    const int c = static_cast<int>(column);
    const uint8_t(&image)[kImageGlyphRows][kImageGlyphColumns] = kImageGlyphTable[glyph];
    const int s00 = image[r][c];
    const int s01 = image[r][c + 1];
    const int s10 = image[r + 1][c];
    const int s11 = image[r + 1][c + 1];
    // Flat areas, inside or outside a stroke, skip the floating-point work.
    if (s00 == s01 && s00 == s10 && s00 == s11)
        return s00;
    const double fr = row - r;
    const double fc = column - c;
    const double top = s00 + (s01 - s00) * fc;
    const double bottom = s10 + (s11 - s10) * fc;
    // Adding 0.5 rounds to nearest. Samples 0 and 100 above 100 and 200, taken at the centre, give
    // 50 on top, 150 at the bottom and 100 in all.
    return static_cast<int>(top + (bottom - top) * fr + 0.5);
}

}  // namespace

// Compares the addresses in all four slots, including slots the format does not use, and never the
// pixels behind them.
bool CImageBufferSpec::IsEqual(const CImageBufferSpec& a, const CImageBufferSpec& b)
{
    if (!a.CImageTraits::IsEqual(b))
        return false;
    for (int plane = 0; plane < 4; ++plane)
        if (a.mPlanes[plane] != b.mPlanes[plane])
            return false;
    return true;
}

uint32_t CImageBufferSpec::GetHash() const
{
    uint32_t hash = CImageTraits::GetHash();
    for (uint8_t* plane : mPlanes) {
        // Goes through a 64-bit value so that the shift by 32 below is also defined where pointers
        // have 32 bits.
        const uint64_t address = reinterpret_cast<uintptr_t>(plane);
        hash = std::rotl(hash, 5) + static_cast<uint32_t>(address);
        hash = std::rotl(hash, 5) + static_cast<uint32_t>(address >> 32);
    }
    return hash;
}

bool CImageBufferSpec::AssignAdjacentPlanes(CImageBufferSpec& spec, uint8_t* base, int alignmentBits, int extraRows,
                                            int extraColumns)
{
    // Cleared before anything can fail, so a false result never leaves old addresses behind.
    for (uint8_t*& plane : spec.mPlanes)
        plane = nullptr;
    uint32_t offsets[4] = {};
    const uint32_t total = spec.GetAdjacentAllocationSize(alignmentBits, extraRows, extraColumns, offsets);
    // The all-ones total is the sizing function's failure value, not a size.
    if (total == 0xFFFFFFFF)
        return false;
    const int planeCount = GetPlaneCount(spec.mFormat.mPixelFormat);
    // A format without planes needs no memory, so this succeeds even with a null base; the order
    // of this test and the next one decides that.
    if (planeCount == 0)
        return true;
    if (!base)
        return false;
    for (int plane = 0; plane < planeCount; ++plane)
        spec.mPlanes[plane] = base + offsets[plane];
    return true;
}

bool CImageBufferSpec::IsContiguous(const CImageBufferSpec& spec, size_t* totalSize, int allowedGapRows)
{
    const int planeCount = GetPlaneCount(spec.mFormat.mPixelFormat);
    uintptr_t previousEnd = 0;
    int64_t previousRowBytes = 0;
    for (int plane = 0; plane < planeCount; ++plane) {
        if (!spec.mPlanes[plane])
            return false;
        const int64_t size = spec.GetPlaneByteSize(plane);
        if (size < 0)
            return false;
        const uintptr_t start = reinterpret_cast<uintptr_t>(spec.mPlanes[plane]);
        if (plane > 0) {
            // Planes that overlap or lie in another order than their index are refused. The test
            // also keeps the unsigned subtraction below from wrapping.
            if (start < previousEnd)
                return false;
            // The gap is measured in rows of the plane before it: with 640-byte rows and 2 allowed
            // rows, up to 1280 bytes pass. A negative allowance counts as 0.
            const int64_t allowed = static_cast<int64_t>(allowedGapRows) * previousRowBytes;
            if (static_cast<int64_t>(start - previousEnd) > std::max<int64_t>(allowed, 0))
                return false;
        }
        previousEnd = start + static_cast<uintptr_t>(size);
        previousRowBytes = spec.GetPlaneRowBytes(plane);
    }
    // Runs from the start of plane 0 to the end of the last plane, so gaps are included. It is
    // written on success alone and is 0 for a format without planes.
    if (totalSize)
        *totalSize = planeCount ? previousEnd - reinterpret_cast<uintptr_t>(spec.mPlanes[0]) : 0;
    return true;
}

bool CImageBufferSpec::CropToRect(CImageBufferSpec& spec, const CImageRect& rect, int horizontalBits,
                                  int verticalBits, CImageRect* alignedRect)
{
    // Starts at -1 so that a crop that did not fill the rectangle can be told apart, and the
    // caller's rectangle then stays untouched.
    CImageRect aligned{-1, -1, -1, -1};
    const bool moved = spec.CImageTraits::CropToRect(rect, horizontalBits, verticalBits, &aligned);
    if (alignedRect && aligned.mLeft >= 0)
        *alignedRect = aligned;
    // The pointers stay where they are when the origin did not move, but alignedRect may already
    // have been written.
    if (!moved)
        return false;
    const int64_t x0 = static_cast<int64_t>(aligned.mLeft);
    const int64_t y0 = static_cast<int64_t>(aligned.mTop);
    const int planeCount = GetPlaneCount(spec.mFormat.mPixelFormat);
    for (int plane = 0; plane < planeCount; ++plane) {
        if (!spec.mPlanes[plane])
            continue;
        const int32_t format = spec.mFormat.mPixelFormat;
        const int horizontalShift = GetHorizontalShift(format, plane);
        const int64_t bytes = GetBytesPerElement(format, plane);
        // Read after the traits were cropped, so the offset is right as long as cropping leaves
        // the allocated row length alone. Cropping to (16, 8) with both shifts at 1 skips 8
        // elements and 4 rows.
        const int64_t rowElements = static_cast<int64_t>(spec.GetPlaneAllocWidth(plane)) >> horizontalShift;
        spec.mPlanes[plane] +=
            (x0 >> horizontalShift) * bytes + (y0 >> GetVerticalShift(format, plane)) * bytes * rowElements;
    }
    return true;
}

void CImageBufferSpec::FillPlaneBytes(uint8_t* destination, size_t byteCount, int elementSize, uint64_t elementValue)
{
    if (!destination)
        return;
    if (elementSize == 1) {
        std::memset(destination, static_cast<uint8_t>(elementValue), byteCount);
        return;
    }
    if (elementSize != 2 && elementSize != 3 && elementSize != 4 && elementSize != 8)
        return;
    // Rounded down to whole elements: 200 bytes of 3-byte elements fill 198 and leave the last 2
    // bytes alone.
    const size_t count = byteCount / elementSize * elementSize;

    // A block of whole elements that every supported size divides; copied
    // with a constant size so that the copies become wide stores.
    constexpr size_t kBlock = 192;
    uint8_t pattern[kBlock];
    // The value is laid down low byte first, whatever the machine's byte order. 192 is a multiple
    // of 2, 3, 4 and 8, so each copied block begins at an element boundary.
    for (size_t i = 0; i < kBlock; ++i)
        pattern[i] = static_cast<uint8_t>(elementValue >> (8 * (i % elementSize)));
    size_t done = 0;
    for (; done + kBlock <= count; done += kBlock)
        std::memcpy(destination + done, pattern, kBlock);
    // The tail is shorter than one block and ends on a whole element, so the start of the pattern
    // serves for it.
    std::memcpy(destination + done, pattern, count - done);
}

bool CImageBufferSpec::FillPlane(CImageBufferSpec& spec, uint64_t elementValue, int plane, int extraRows,
                                 int extraColumns)
{
    if (plane < 0 || plane > 3 || !spec.mPlanes[plane])
        return false;
    const int64_t size = spec.GetPlaneByteSize(plane, extraRows, extraColumns);
    if (size < 0)
        return false;
    // One run covers the entire plane, so any padding at the row ends is overwritten too.
    FillPlaneBytes(spec.mPlanes[plane], static_cast<size_t>(size), GetBytesPerElement(spec.mFormat.mPixelFormat, plane),
                   elementValue);
    return true;
}

bool CImageBufferSpec::FillWithColor(CImageBufferSpec& spec, uint64_t color, int extraRows, int extraColumns)
{
    const int planeCount = GetPlaneCount(spec.mFormat.mPixelFormat);
    // The extra rows and columns must match those the planes were laid out with, or a fill reaches
    // into the next plane.
    for (int plane = 0; plane < planeCount; ++plane)
        if (!FillPlane(spec, GetPlaneValue(spec, plane, color), plane, extraRows, extraColumns))
            return false;
    return true;
}

bool CImageBufferSpec::FillRect(CImageBufferSpec& spec, uint64_t color, int x0, int y0, int x1, int y1)
{
    const int planeCount = GetPlaneCount(spec.mFormat.mPixelFormat);
    for (int plane = 0; plane < planeCount; ++plane) {
        if (!spec.mPlanes[plane])
            return false;
        const PlaneLayout layout = GetPlaneLayout(spec, plane);
        if (!layout.base)
            continue;
        // The run of (x1 - x0) >> shift elements from the element of x0,
        // clipped to the row.
        const int64_t first = static_cast<int64_t>(x0) >> layout.horizontalShift;
        // The count comes from the width, not from the shifted right edge. With a shift of 1, x0 =
        // -4 and x1 = 4 give first = -2 and count = 4; clipping leaves elements 0 and 1.
        const int64_t count = (static_cast<int64_t>(x1) - x0) >> layout.horizontalShift;
        const int64_t begin = std::max<int64_t>(first, 0);
        const int64_t end = std::min(first + count, layout.elementsPerRow);
        if (end <= begin)
            continue;
        const uint64_t value = GetPlaneValue(spec, plane, color);
        // Rows are counted at full resolution, so in a plane with a vertical shift of 1 each
        // stored row is normally filled twice with the same value.
        const int64_t lastRow = std::min<int64_t>(y1, layout.rows << layout.verticalShift);
        for (int64_t y = std::max(y0, 0); y < lastRow; ++y) {
            if ((y >> layout.verticalShift) >= layout.rows)
                break;
            // Address expects a pixel column, so the element index is shifted back up.
            FillPlaneBytes(layout.Address(begin << layout.horizontalShift, y),
                           static_cast<size_t>((end - begin) * layout.bytesPerElement), layout.bytesPerElement, value);
        }
    }
    return true;
}

// In subsampled planes several pixels share one element, and the last one written decides its
// value. Coordinates outside a plane are skipped silently, plane by plane.
void CImageBufferSpec::PutPixel(CImageBufferSpec& spec, uint64_t color, int x, int y)
{
    const int planeCount = GetPlaneCount(spec.mFormat.mPixelFormat);
    for (int plane = 0; plane < planeCount; ++plane) {
        const PlaneLayout layout = GetPlaneLayout(spec, plane);
        if (layout.Holds(x, y))
            WriteElement(layout.Address(x, y), layout.bytesPerElement, GetPlaneValue(spec, plane, color));
    }
}

uint64_t CImageBufferSpec::GetPixel(const CImageBufferSpec& spec, int x, int y)
{
    const int32_t format = spec.mFormat.mPixelFormat;
    const int planeCount = GetPlaneCount(format);
    uint64_t color = 0;
    int position = 0;
    int components = 0;
    for (int plane = 0; plane < planeCount; ++plane) {
        const PlaneLayout layout = GetPlaneLayout(spec, plane);
        const int bits = GetBitsPerComponent(format, plane);
        const int planeComponents = GetComponentsPerElement(format, plane);
        // The position advances even for a plane that is absent or too small, so later components
        // keep their places in the packed colour.
        if (layout.Holds(x, y) && position < 64) {
            const uint64_t element = ReadElement(layout.Address(x, y), layout.bytesPerElement);
            color |= LowBits(element, planeComponents * bits) << position;
        }
        position += planeComponents * bits;
        components += planeComponents;
    }
    const int bits = GetBitsPerComponent(format, 0);
    // Three 8-bit components end at bit 24, so one more slot is filled and 0xFF000000 is added.
    for (; components < 4 && bits > 0 && position < 64; ++components, position += bits)
        color |= LowBits(~uint64_t{0}, bits) << position;
    return color;
}

void CImageBufferSpec::DrawText(CImageBufferSpec& spec, const char* text, uint64_t color, const CImageRect& target)
{
    if (!text || !*text)
        return;
    const size_t length = std::strlen(text);
    const double width = target.mRight - target.mLeft;
    const double height = target.mBottom - target.mTop;
    // Written as negations so that a NaN in the target ends the call as well.
    if (!(width > 0) || !(height > 0))
        return;
    // BlendColor works with one width for all components, so plane 0 speaks for the whole format.
    const int bits = GetBitsPerComponent(spec.mFormat.mPixelFormat, 0);
    if (bits != 8 && bits != 16)
        return;

    int64_t boundWidth = 0;
    int64_t boundHeight = 0;
    GetDrawingBounds(spec, boundWidth, boundHeight);
    // Rounding both edges up takes the pixels with left <= x < right: a target from 10.2 to 20
    // covers 11 to 19, and adjoining targets share no pixel.
    const int64_t xBegin = ClampToInt64Range(std::ceil(target.mLeft), 0, boundWidth);
    const int64_t xEnd = ClampToInt64Range(std::ceil(target.mRight), 0, boundWidth);
    const int64_t yBegin = ClampToInt64Range(std::ceil(target.mTop), 0, boundHeight);
    const int64_t yEnd = ClampToInt64Range(std::ceil(target.mBottom), 0, boundHeight);
    const double n = static_cast<double>(length);
    const double characterWidth = width / n;

    for (int64_t y = yBegin; y < yEnd; ++y) {
        // Maps the target's height onto the glyph's rows. The last row serves only as the lower
        // neighbour in SampleGlyph, hence the limit of one less.
        const double row = kImageGlyphRows / height * (static_cast<double>(y) - target.mTop);
        if (!(row >= 0 && row < kImageGlyphRows - 1))
            continue;
        for (int64_t x = xBegin; x < xEnd; ++x) {
            const double offset = static_cast<double>(x) - target.mLeft;
            // Three characters over 60 pixels: offset 25 gives floor(25 x 3 / 60) = 1, the second
            // character, which starts at 20 and is sampled a quarter of the way through its
            // advance.
            const double index = std::floor(offset * n / width);
            if (!(index >= 0 && index < n))
                continue;
            const double start = index * characterWidth;
            const double column = (offset - start) * kImageGlyphAdvance * n / width;
            if (!(column >= 0 && column < kImageGlyphAdvance - 1))
                continue;
            const int glyph = GetGlyphIndex(static_cast<unsigned char>(text[static_cast<size_t>(index)]));
            const int coverage = SampleGlyph(glyph, row, column);
            // Nearly full coverage is written without reading the old pixel, and coverage below 2
            // is dropped, so the costlier blend is kept for glyph edges.
            if (coverage >= 253) {
                PutPixel(spec, color, static_cast<int>(x), static_cast<int>(y));
            } else if (coverage >= 2) {
                const uint64_t old = GetPixel(spec, static_cast<int>(x), static_cast<int>(y));
                PutPixel(spec, BlendColor(color, old, coverage, bits), static_cast<int>(x), static_cast<int>(y));
            }
        }
    }
}

void CImageBufferSpec::DrawLine(CImageBufferSpec& spec, uint64_t color, int x0, int y0, int x1, int y1,
                                int thicknessAcross, int thicknessAlong, int dashLength)
{
    // A block needs at least one pixel each way. The bounds test below ends the call early when no
    // plane has memory.
    if (thicknessAcross < 1 || thicknessAlong < 1)
        return;
    int64_t boundWidth = 0;
    int64_t boundHeight = 0;
    GetDrawingBounds(spec, boundWidth, boundHeight);
    if (boundWidth <= 0 || boundHeight <= 0)
        return;

    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    // Stepping along the longer axis leaves no gaps, since the other coordinate then changes by at
    // most 1 a step. Exact diagonals step along x.
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const int64_t majorStart = alongX ? x0 : y0;
    const int64_t majorDelta = alongX ? dx : dy;
    const int64_t minorStart = alongX ? y0 : x0;
    const int64_t minorDelta = alongX ? dy : dx;
    const int64_t steps = std::llabs(majorDelta);
    const int64_t direction = majorDelta < 0 ? -1 : 1;
    const int64_t blockWidth = alongX ? thicknessAlong : thicknessAcross;
    const int64_t blockHeight = alongX ? thicknessAcross : thicknessAlong;

    // Only the steps whose block can reach the planes along the major axis.
    const int64_t majorBlock = alongX ? blockWidth : blockHeight;
    const int64_t majorLimit = alongX ? boundWidth : boundHeight;
    // A block covers major - b / 2 up to b pixels. For b = 3 and a limit of 100, positions -1 to
    // 100 still touch the plane; at -1 the block spans -2 to 0.
    const int64_t lowest = majorBlock / 2 - majorBlock + 1;
    const int64_t highest = majorLimit - 1 + majorBlock / 2;
    int64_t firstStep = 0;
    int64_t lastStep = steps;
    // The position limits are turned into step numbers, measured from the start in the direction
    // of travel, so a line that begins far outside costs no extra steps.
    if (direction > 0) {
        firstStep = std::max(firstStep, lowest - majorStart);
        lastStep = std::min(lastStep, highest - majorStart);
    } else {
        firstStep = std::max(firstStep, majorStart - highest);
        lastStep = std::min(lastStep, majorStart - lowest);
    }

    // The dash accumulator grows by 1 + slope a step and drops by 2d once it
    // reaches d; scaled by the step count it is an exact integer, and its
    // value at step k has a closed form, so skipped steps cost nothing.
    const __int128 dash = dashLength > 0 && steps > 0 ? static_cast<__int128>(dashLength) * steps : 0;
    // The products with k can pass 64 bits for extreme coordinates, hence the 128-bit type.
    const __int128 increment = steps + std::llabs(minorDelta);

    for (int64_t k = firstStep; k <= lastStep; ++k) {
        // When one step covers a full on-and-off period, dashes cannot be told apart and the line
        // is drawn solid.
        if (dash > 0 && increment < 2 * dash) {
            // Ten horizontal steps with dashLength 3 give dash = 30 and increment = 10: steps 0 to
            // 2 yield 0, 10 and 20 and are drawn, steps 3 to 5 yield -30, -20 and -10 and are
            // skipped. Slanted lines grow faster, so their runs take fewer steps.
            const __int128 accumulator = (static_cast<__int128>(k) * increment + dash) % (2 * dash) - dash;
            if (accumulator < 0)
                continue;
        }
        const int64_t major = majorStart + direction * k;
        // Computed afresh from k, so rounding never builds up: from (0, 0) to (4, 2) y runs 0, 0,
        // 1, 1, 2. A line of no length has no steps and draws one block without dividing by 0.
        const int64_t minor =
            steps ? minorStart + static_cast<int64_t>(static_cast<__int128>(minorDelta) * k / steps) : minorStart;
        const int64_t x = alongX ? major : minor;
        const int64_t y = alongX ? minor : major;
        // Clipping also keeps the coordinates small enough for the casts to int below when the
        // bounds fit int.
        const int64_t left = std::max<int64_t>(x - blockWidth / 2, 0);
        const int64_t right = std::min(x - blockWidth / 2 + blockWidth, boundWidth);
        const int64_t top = std::max<int64_t>(y - blockHeight / 2, 0);
        const int64_t bottom = std::min(y - blockHeight / 2 + blockHeight, boundHeight);
        for (int64_t py = top; py < bottom; ++py)
            for (int64_t px = left; px < right; ++px)
                PutPixel(spec, color, static_cast<int>(px), static_cast<int>(py));
    }
}
