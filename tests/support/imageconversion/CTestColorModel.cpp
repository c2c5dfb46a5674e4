/*
 * Converts colours between R'G'B' and Y'CbCr in double precision from two weights and a range
 * flag, all set by the constructor. The 8-bit methods divide by 255, call the double versions and
 * round only at the end. The two directions use the same scales and offsets, so a change to one
 * must be made in the other.
 */
#include "tests/support/imageconversion/CTestColorModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamped before the cast, since a value such as 255.5 would round to 256 and wrap to 0 in a byte.
uint8_t RoundToCode(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

}  // namespace

CTestColorModel::CTestColorModel(int matrixCode, bool fullRange) : mFullRange(fullRange)
{
    switch (matrixCode) {
    case 1:  // BT.709
        mKr = 0.2126;
        mKb = 0.0722;
        break;
    case 4:  // FCC
        mKr = 0.30;
        mKb = 0.11;
        break;
    case 7:  // SMPTE 240M
        mKr = 0.212;
        mKb = 0.087;
        break;
    case 9:   // BT.2020 non-constant luminance
    case 10:  // BT.2020 constant luminance, weighted alike
        mKr = 0.2627;
        mKb = 0.0593;
        break;
    default:  // BT.601 and every unspecified or reserved code
        mKr = 0.299;
        mKb = 0.114;
        break;
    }
}

void CTestColorModel::RGBToYUV(const double rgb[3], double yuv[3]) const
{
    // The three weights add up to 1, so white has luma 1 and greys have zero chroma.
    const double kg = 1 - mKr - mKb;
    const double luma = mKr * rgb[0] + kg * rgb[1] + mKb * rgb[2];
    // The divisor brings chroma to -0.5..0.5: pure blue under BT.601 gives 0.886 / 1.772 = 0.5.
    const double cb = (rgb[2] - luma) / (2 * (1 - mKb));
    const double cr = (rgb[0] - luma) / (2 * (1 - mKr));
    // Code values on the 0..255 scale, then normalised.
    const double lumaScale = mFullRange ? 255.0 : 219.0;
    // In video range white lands on 16 + 219 = 235.
    const double lumaOffset = mFullRange ? 0.0 : 16.0;
    const double chromaScale = mFullRange ? 255.0 : 224.0;
    yuv[0] = (lumaOffset + lumaScale * luma) / 255.0;
    yuv[1] = (128.0 + chromaScale * cb) / 255.0;
    yuv[2] = (128.0 + chromaScale * cr) / 255.0;
}

void CTestColorModel::YUVToRGB(const double yuv[3], double rgb[3]) const
{
    const double lumaScale = mFullRange ? 255.0 : 219.0;
    const double lumaOffset = mFullRange ? 0.0 : 16.0;
    const double chromaScale = mFullRange ? 255.0 : 224.0;
    const double luma = (255.0 * yuv[0] - lumaOffset) / lumaScale;
    const double cb = (255.0 * yuv[1] - 128.0) / chromaScale;
    const double cr = (255.0 * yuv[2] - 128.0) / chromaScale;
    const double kg = 1 - mKr - mKb;
    rgb[0] = luma + 2 * (1 - mKr) * cr;
    rgb[2] = luma + 2 * (1 - mKb) * cb;
    // Green is solved from the luma equation, so red and blue must be computed first.
    rgb[1] = (luma - mKr * rgb[0] - mKb * rgb[2]) / kg;
}

void CTestColorModel::RGBToYUV8(const uint8_t rgb[3], uint8_t yuv[3]) const
{
    const double in[3] = {rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0};
    double out[3];
    RGBToYUV(in, out);
    // Pure red under BT.601 in video range gives 81, 90, 240.
    for (int i = 0; i < 3; ++i)
        yuv[i] = RoundToCode(255.0 * out[i]);
}

void CTestColorModel::YUVToRGB8(const uint8_t yuv[3], uint8_t rgb[3]) const
{
    const double in[3] = {yuv[0] / 255.0, yuv[1] / 255.0, yuv[2] / 255.0};
    double out[3];
    YUVToRGB(in, out);
    for (int i = 0; i < 3; ++i)
        rgb[i] = RoundToCode(255.0 * out[i]);
}
