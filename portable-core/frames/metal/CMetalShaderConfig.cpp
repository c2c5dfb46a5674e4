/*
 * Works out what a shader needs to produce one output plane of an image conversion: colour matrix,
 * value limits, source transforms, target rectangle and function name. The texture formats of both
 * images are found first, since the plane configuration and the texel types depend on them. The
 * general plane setup then fills the inherited fields, and the rest of the constructor reshapes
 * these into shaderData. GetFunctionName only reads the result.
 */
#include "portable-core/frames/metal/CMetalShaderConfig.h"

#include <cmath>

#include "portable-core/frames/metal/MetalDataTypes.h"
#include "portable-core/frames/metal/MetalPlaneSubsampling.h"
#include "portable-core/imageconversion/ConversionPlaneMatrices.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/PixelFormatMetal.h"

namespace {

int TextureFormats(int32_t pixelFormat, MTLPixelFormat* out)
{
    CImageFormat format;
    format.mPixelFormat = pixelFormat;
    int32_t layout = 0;
    return GetMetalTextureFormatsForPixelFormat(format, out, &layout, true, false);
}

// Counts the shifts until the value is zero, starting from -1: 8 gives 3, 9 also gives 3, and 0 or
// less gives -1.
int FloorLog2(int value)
{
    int result = -1;
    for (; value > 0; value >>= 1)
        ++result;
    return result;
}

// Appending a null pointer to a std::string is undefined, so a type without a name gets a visible
// placeholder.
const char* TypeName(int type)
{
    const char* name = GetMetalDataTypeName(type);
    return name ? name : "<null>";
}

} // namespace

CMetalSampleFactors::CMetalSampleFactors(int32_t sourcePixelFormat, int32_t destPixelFormat)
{
    // The source's formats start at index 0 and the destination's at 4, so each image has room for
    // four planes. Other code here relies on that offset of 4.
    sourcePlaneCount = TextureFormats(sourcePixelFormat, planeFormats);
    destPlaneCount = TextureFormats(destPixelFormat, planeFormats + 4);
}

double CMetalSampleFactors::GetFactor(int sourcePlane, int outputPlane) const
{
    // A plane that either image lacks gets the neutral factor 1.
    if (sourcePlane < 0 || outputPlane < 0 || sourcePlane >= sourcePlaneCount || outputPlane >= destPlaneCount)
        return 1.0;
    return GetMetalPixelFormatScale(planeFormats[sourcePlane], planeFormats[4 + outputPlane]);
}

CMetalShaderConfig::CMetalShaderConfig(const CImageConversionPars& pars, int outputPlane)
    : CMetalSampleFactors(pars.mSourceTraits.mFormat.mPixelFormat, pars.mDestTraits.mFormat.mPixelFormat)
{
    const int32_t destFormat = pars.mDestTraits.mFormat.mPixelFormat;
    // The object is passed twice, as the plane settings to fill and as the sample factors. The
    // latter is valid only because the base constructor has already stored the plane formats.
    ConfigureConversionPlane(*this, pars, *this, outputPlane, kPlaneParsIgnorePlacement);

    const bool destHasPlane = outputPlane >= 0 && outputPlane < destPlaneCount;
    outputTexelType = destHasPlane ? GetMetalTexelDataType(planeFormats[4 + outputPlane], nullptr) : 0;

    // The shaders read the listed planes' channels one after another, so
    // their rows come first, in list order; the constant row stays last
    // (left where the matrix has them, a chroma plane would be weighted by
    // luma's rows). A BGRA texture reads its channels as R, G, B while the
    // matrix keeps them in memory order, so red and blue would swap.
    const int32_t sourceFormat = pars.mSourceTraits.mFormat.mPixelFormat;
    CColorSpec::Matrix matrix{};
    int packedRow = 0;
    for (int k = 0; k < mSourceCount && k < 4; ++k) {
        // The offset is the number of channels in the planes before this one. With one channel in
        // plane 0 and two in plane 1, a list holding only plane 1 gives offset 1, so matrix rows 1
        // and 2 move to rows 0 and 1. Rows that receive nothing stay zero.
        int offset = 0;
        for (int plane = 0; plane < mSourcePlanes[k]; ++plane)
            offset += GetColorChannelsPerElement(sourceFormat, plane);
        const int channels = GetColorChannelsPerElement(sourceFormat, mSourcePlanes[k]);
        // Both limits stop at three rows, so a fourth channel such as alpha never takes the
        // constant row.
        for (int j = 0; j < channels && packedRow < 3 && offset + j < 3; ++j, ++packedRow)
            for (int column = 0; column < 4; ++column)
                matrix.At(packedRow, column) = mPlaneMatrix.At(offset + j, column);
    }
    for (int column = 0; column < 4; ++column)
        matrix.At(3, column) = mPlaneMatrix.At(3, column);
    // Rows stand for input channels and columns for output channels, so a BGRA source swaps rows
    // and a BGRA destination swaps columns. When both are BGRA, both swaps apply.
    if (sourceFormat == kBGRA) {
        for (int column = 0; column < 4; ++column)
            std::swap(matrix.At(0, column), matrix.At(2, column));
    }
    if (destFormat == kBGRA) {
        for (int row = 0; row < 4; ++row)
            std::swap(matrix.At(row, 0), matrix.At(row, 2));
    }
    for (int k = 0; k < mSourceCount && k < 4; ++k) {
        const int plane = mSourcePlanes[k];
        sourceTexelTypes[k] = plane < sourcePlaneCount ? GetMetalTexelDataType(planeFormats[plane], nullptr) : 0;
    }
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            shaderData.colourMatrix[4 * column + row] = static_cast<float>(matrix.At(row, column));

    // Bits per component of the output plane, then its codes scaled to the
    // texture's value range.
    const int bytes = destHasPlane ? GetBytesPerElement(destFormat, outputPlane) : 1;
    const int components = destHasPlane ? GetComponentsPerElement(destFormat, outputPlane) : 1;
    // Four bytes with four components give 1 << (5 - 2) = 8 bits; two bytes with one component
    // give 16. The result is a power of two, the size of the storage and not the number of
    // significant bits. The guards keep zero counts out of the logarithm.
    const int bits = 1 << (FloorLog2(8 * (bytes > 0 ? bytes : 1)) - FloorLog2(components > 0 ? components : 1));
    const double scale = GetMetalDataTypeRange(outputTexelType) / (std::ldexp(1.0, bits) - 1.0);
    // Video-range chroma reaches 240, not luma's 235: the lanes holding Cb
    // or Cr get that ceiling, where 235 would clip saturated colours.
    const bool videoRange = GetFormatFamily(destFormat) == 'y' && !pars.mDestTraits.mGeometry.mColorSpec.mFullRange;
    const int firstBits = GetBitsPerComponent(destFormat, 0);
    // Takes the top bits of a repeated 0xF0 pattern: 8 bits give 240 and 16 bits give 61680. The
    // range test keeps the shift between 0 and 31, with 8 bits as the fallback.
    const uint32_t chromaMax =
        static_cast<uint32_t>(uint64_t{0xF0F0F0F0} >> (32 - (firstBits > 0 && firstBits <= 32 ? firstBits : 8)));
    const uint32_t columns = GetPlaneMatrixColumnCode(pars.mDestTraits.mFormat, outputPlane);
    const int lumaColumn = destFormat == k422UYVY || destFormat == k422YUYV ? 1 : 0;
    for (int lane = 0; lane < 4; ++lane) {
        // The code holds one hex digit per lane, the highest for lane 0: 0x1230 gives columns 1,
        // 2, 3 and 0. Columns from 3 up are not chroma and keep the general maximum.
        const int column = static_cast<int>((columns >> (12 - 4 * lane)) & 15);
        const bool chroma = videoRange && destHasPlane && column != lumaColumn && column < 3;
        shaderData.minimum[lane] = static_cast<float>(pars.mOutputMin * scale);
        shaderData.maximum[lane] = static_cast<float>((chroma ? chromaMax : pars.mOutputMax) * scale);
    }

    for (int k = 0; k < mSourceCount && k < 4; ++k)
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                shaderData.sourceTransform[k][4 * column + row] = static_cast<float>(mTexTransforms[k].At(row, column));

    layout = destFormat == k422UYVY ? kLayoutUYVY : destFormat == k422YUYV ? kLayoutYUYV : kLayoutBase;

    const int subsampling = GetMetalPlaneSubsampling(destFormat, outputPlane);
    double fx = (subsampling & 1) ? 0.5 : 1.0;
    const double fy = (subsampling & 2) ? 0.5 : 1.0;
    // In the packed 4:2:2 layouts one texel covers two pixels, so the horizontal scale is halved.
    if (layout != kLayoutBase)
        fx *= 0.5;
    planeRect[0] = pars.mPlacement.mLeft * fx;
    planeRect[1] = pars.mPlacement.mTop * fy;
    planeRect[2] = pars.mPlacement.mRight * fx;
    planeRect[3] = pars.mPlacement.mBottom * fy;
    shaderData.planeRect[0] = static_cast<int32_t>(std::trunc(planeRect[0]));
    shaderData.planeRect[1] = static_cast<int32_t>(std::trunc(planeRect[1]));
    // Sizes are truncated from the unrounded edges. With a scale of 0.5, left 3 and right 8 become
    // 1.5 and 4.0, giving origin 1 and width 2.
    shaderData.planeRect[2] = static_cast<int32_t>(std::trunc(planeRect[2] - planeRect[0]));
    shaderData.planeRect[3] = static_cast<int32_t>(std::trunc(planeRect[3] - planeRect[1]));
}

// Joins the parts in a fixed order. A conversion from channel digits 12, with a matrix and no
// filtering, gives "UMVConvert_Base_12_", the output type, the source type and "_read_true". A
// blit leaves out the output type. Only the first source's type enters the name.
std::string CMetalShaderConfig::GetFunctionName(bool blit) const
{
    std::string name = blit ? "UMVBlit_" : "UMVConvert_";
    name += layout == kLayoutUYVY ? "UYVY_" : layout == kLayoutYUYV ? "YUYV_" : "Base_";
    name += std::to_string(mSourceChannelDigits);
    name += "_";
    if (!blit) {
        name += TypeName(outputTexelType);
        name += "_";
    }
    name += TypeName(sourceTexelTypes[0]);
    name += mNeedsFiltering ? "_sample" : "_read";
    name += mHasMatrix ? "_true" : "_false";
    return name;
}
