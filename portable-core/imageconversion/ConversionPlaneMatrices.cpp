/*
 * Splits one colour conversion matrix into the parts that single planes need. Rows stand for
 * source channels and columns for output channels, both numbered through the planes in order, with
 * index 3 also used for the constant. An output plane first gets its columns picked through a code
 * of 4-bit digits; the source planes are then tested against those columns, and the rows of the
 * feeding ones are picked with the same kind of code.
 */
#include "portable-core/imageconversion/ConversionPlaneMatrices.h"

#include "portable-core/imageconversion/ImagePixelFormat.h"

namespace {

constexpr int kNone = 15;

int Digit(uint32_t code, int i) { return static_cast<int>((code >> (12 - 4 * i)) & 15); }

// 0xFFFF >> 4n in 32 bits (0 for four or more).
uint32_t NoneDigitsAfter(int count) { return count >= 4 ? 0 : 0xFFFFu >> (4 * count); }

}  // namespace

uint32_t GetPlaneMatrixColumnCode(const CImageFormat& destinationFormat, int outputPlane)
{
    const int32_t format = destinationFormat.mPixelFormat;
    int before = 0;
    for (int plane = 0; plane < outputPlane; ++plane)
        before += GetColorChannelsPerElement(format, plane);
    const int channels = GetColorChannelsPerElement(format, outputPlane);
    // Shifting left drops the columns used by earlier planes; the guard avoids a shift by 32 bits
    // or more, which is undefined. For the second plane of a semi-planar format, before = 1 and
    // channels = 2: 0x1200 | 0x00FF = 0x12FF, and the return makes it 0x12F3, that is columns 1
    // and 2, a zero column and the constant.
    const uint32_t shifted = before >= 8 ? 0 : 0x0120u << (4 * before);
    return ((shifted | NoneDigitsAfter(channels)) & 0xFFF0u) | 3u;
}

CColorSpec::Matrix SelectPlaneMatrixColumns(const CImageFormat& destinationFormat, const CColorSpec::Matrix& matrix,
                                            int outputPlane)
{
    const uint32_t code = GetPlaneMatrixColumnCode(destinationFormat, outputPlane);
    CColorSpec::Matrix selected{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const int source = Digit(code, column);
            // The test for 15 must come first, as 15 is not a column of the matrix.
            selected.At(row, column) = source == kNone ? 0.0 : matrix.At(row, source);
        }
    return selected;
}

int CollectSourcePlanes(const CImageFormat& sourceFormat, const CImageFormat& destinationFormat,
                        const CColorSpec::Matrix& matrix, int outputPlane, CColorSpec::Matrix& planeMatrix,
                        CColorSpec::Matrix* perPlaneMatrices, int32_t* planeIndices)
{
    planeMatrix = SelectPlaneMatrixColumns(destinationFormat, matrix, outputPlane);
    const int outputChannels = GetColorChannelsPerElement(destinationFormat.mPixelFormat, outputPlane);
    const int planes = GetPlaneCount(sourceFormat.mPixelFormat);
    int count = 0;
    int rowsBefore = 0;
    for (int plane = 0; plane < planes; ++plane) {
        const int channels = GetColorChannelsPerElement(sourceFormat.mPixelFormat, plane);
        if (channels <= 0)
            continue;
        bool feeds = false;
        // Only columns of real output channels are tested. The constant column would otherwise
        // make a plane count as feeding without adding to a channel.
        for (int row = rowsBefore; row < rowsBefore + channels && row < 4; ++row)
            for (int column = 0; column < outputChannels && column < 4; ++column)
                feeds = feeds || planeMatrix.At(row, column) != 0;
        if (feeds) {
            if (planeIndices != nullptr)
                planeIndices[count] = plane;
            if (perPlaneMatrices != nullptr) {
                const uint32_t shifted = rowsBefore >= 4 ? 0 : 0x0123u << (4 * rowsBefore);
                // Moves the plane's rows to the top: plane 1 of a planar 4:2:0 source gives 0x1230
                // | 0x0FFF = 0x1FFF, so row 0 takes row 1 and the rest are zero. For planes of
                // fewer than four channels the constants of row 3 fall out here and remain only in
                // planeMatrix.
                const uint32_t rowCode = (shifted | NoneDigitsAfter(channels)) & 0xFFFFu;
                CColorSpec::Matrix& rows = perPlaneMatrices[count];
                for (int row = 0; row < 4; ++row) {
                    const int source = Digit(rowCode, row);
                    for (int column = 0; column < 4; ++column)
                        rows.At(row, column) = source == kNone ? 0.0 : planeMatrix.At(source, column);
                }
            }
            ++count;
        }
        // Counted for planes that do not feed too, since rows go by the channel's place in the
        // source format.
        rowsBefore += channels;
    }
    return count;
}
