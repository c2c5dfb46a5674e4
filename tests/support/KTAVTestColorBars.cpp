/*
 * Paints eight equal vertical bars into a newly obtained RAM picture. BarAt maps a column to a
 * table entry, and the pixel loop writes that entry in the byte layout of the requested FourCC.
 * The picture is written under a scoped lock that ends when the function returns.
 */
#include "tests/support/KTAVTestColorBars.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"

namespace {

// One bar in both colour forms, so the painting loop needs no colour conversion.
struct Bar {
    uint8_t y, u, v, r, g, b;
};

constexpr Bar kBars[8] = {
    {180, 128, 128, 191, 191, 191}, {168, 44, 136, 191, 191, 0}, {145, 147, 44, 0, 191, 191},
    {133, 63, 52, 0, 191, 0},       {63, 193, 204, 191, 0, 191}, {51, 109, 212, 191, 0, 0},
    {28, 212, 120, 0, 0, 191},      {16, 128, 128, 0, 0, 0},
};

const Bar& BarAt(int32_t x, int32_t width)
{
    // For 0 <= x < width the index stays within 0 to 7: at width 1920, column 239 gives 0, 240
    // gives 1 and 1919 gives 7. The 64-bit product cannot overflow for large x.
    return kBars[static_cast<int64_t>(x) * 8 / width];
}

} // namespace

std::shared_ptr<KTAVVideoBuffer> KTAVTestColorBars(KTAVFourCC fourCC, int32_t width, int32_t height)
{
    // Unsupported FourCCs are turned away before a buffer is requested, which lets the final else
    // branch below assume BGRA.
    if (fourCC != KTAVMakeFourCC("NV12") && fourCC != KTAVMakeFourCC("YUY2") && fourCC != KTAVMakeFourCC("UYVY")
        && fourCC != KTAVMakeFourCC("BGRA"))
        return nullptr;
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), fourCC, 601, 60.0);
    auto picture = KTAVVideoBuffer::GetVideoBuffer_RAM("bars", format, 0, true);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferWriteLock lock(picture, &ram);
    // The lock supplies ram, so it must be checked before ram is dereferenced.
    if (!lock.IsLocked())
        return nullptr;
    uint8_t* data = ram->GetData();
    const int64_t stride = format.mStride;
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* line = data + row * stride;
        for (int32_t x = 0; x < width; ++x) {
            // At width 20, columns 4 and 5 lie in bars 1 and 2. Each keeps its own luma, but both
            // take their chroma from bar 1.
            const Bar& bar = BarAt(x, width);
            // Chroma of a pair comes from its left pixel.
            const Bar& pair = BarAt(x & ~1, width);
            if (fourCC == KTAVMakeFourCC("NV12")) {
                line[x] = bar.y;
                if (row % 2 == 0) {
                    // The interleaved chroma plane starts after height luma rows and uses the same
                    // stride. It has one row for two picture rows, so picture row 2 fills chroma
                    // row 1 and odd rows are skipped.
                    uint8_t* chroma = data + static_cast<int64_t>(height) * stride + (row / 2) * stride;
                    chroma[x] = (x & 1) ? pair.v : pair.u;
                }
            } else if (fourCC == KTAVMakeFourCC("YUY2")) {
                // Two pixels share four bytes: x = 0 writes Y and U at 0 and 1, x = 1 writes Y and
                // V at 2 and 3. UYVY below swaps the two bytes of each pixel.
                line[2 * x] = bar.y;
                line[2 * x + 1] = (x & 1) ? pair.v : pair.u;
            } else if (fourCC == KTAVMakeFourCC("UYVY")) {
                line[2 * x] = (x & 1) ? pair.v : pair.u;
                line[2 * x + 1] = bar.y;
            } else {
                line[4 * x] = bar.b;
                line[4 * x + 1] = bar.g;
                line[4 * x + 2] = bar.r;
                line[4 * x + 3] = 255;
            }
        }
    }
    return picture;
}
