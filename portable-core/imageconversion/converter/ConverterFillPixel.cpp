/*
 * Turns an RGBA colour into the component values of a pixel format and packs four such values into
 * one 64-bit pattern. For a fill, ComputeFillPixel runs first and yields floats in code values
 * rather than 0 to 1, which PackFillPattern then takes with the same component width.
 * PackPixelComponents packs doubles the same way and has no part in that path.
 */
#include "portable-core/imageconversion/converter/ConverterFillPixel.h"

#include "portable-core/imageconversion/ImagePixelFormat.h"

void ComputeFillPixel(float out[4], const CImageFormat& format, const float rgba[4], const CColorSpec& spec,
                      const CColorSpec::Matrix& adjustment, bool clamp)
{
    const int bits = GetBitsPerComponent(format.mPixelFormat, 0);
    const float largest = bits > 0 ? static_cast<float>((uint64_t{1} << bits) - 1) : 0.0f;
    CColorSpec::Matrix matrix;
    CColorSpec::ComputeConversionMatrix(matrix, spec, CImageFormat{kRGBA, kComponentOrderNormal}, format, spec,
                                        adjustment);
    float scaled[4];
    for (int j = 0; j < 4; ++j)
        scaled[j] = rgba[j] * largest;
    float c[4];
    // Row vector times matrix: At(j, i) weighs input j in output i, so swapping the indices would
    // apply the transpose.
    for (int i = 0; i < 4; ++i) {
        double sum = 0;
        for (int j = 0; j < 4; ++j)
            sum += static_cast<double>(scaled[j]) * matrix.At(j, i);
        c[i] = static_cast<float>(sum);
    }

    if (clamp) {
        float low = 0;
        float high = largest;
        // The constants repeat the bytes 16 and 235, so their top b bits are the limits at b bits:
        // 8 bits give 16 and 235, 10 bits give 64 and 943. The bits > 0 test also keeps the shift
        // below 32, as C++ requires.
        if (GetFormatFamily(format.mPixelFormat) == 'y' && !spec.mFullRange && bits > 0) {
            low = static_cast<float>(0x10101010u >> (32 - bits));
            high = static_cast<float>(0xEBEBEBEBu >> (32 - bits));
        }
        for (float& value : c)
            value = value < low ? low : value > high ? high : value;
    }

    // Packed 4:2:2 holds (U, Y, V) in slots 0 to 2 and stores a pixel pair.
    if (format.mPixelFormat == k422YUYV) {
        out[0] = c[1], out[1] = c[0], out[2] = c[1], out[3] = c[2];
    } else if (format.mPixelFormat == k422UYVY) {
        out[0] = c[0], out[1] = c[1], out[2] = c[2], out[3] = c[1];
    } else {
        for (int i = 0; i < 4; ++i)
            out[i] = c[i];
    }
}

uint64_t PackFillPattern(const float values[4], int bits)
{
    // Four components wider than 16 bits would not fit the 64-bit pattern.
    if (bits <= 0 || bits > 16)
        return 0;
    const float largest = static_cast<float>((uint64_t{1} << bits) - 1);
    uint64_t pattern = 0;
    for (int k = 0; k < 4; ++k) {
        float value = values[k];
        // Written so that NaN becomes 0.
        value = value > 0 ? value : 0;
        value = value < largest ? value : largest;
        pattern |= static_cast<uint64_t>(value + 0.5f) << (k * bits);
    }
    return pattern;
}

uint64_t PackPixelComponents(const double values[4], int bits)
{
    if (bits <= 0 || bits > 16)
        return 0;
    const double largest = static_cast<double>((uint64_t{1} << bits) - 1);
    uint64_t pattern = 0;
    for (int k = 0; k < 4; ++k) {
        // Written so that NaN becomes 0.
        double value = values[k] > 0 ? values[k] : 0;
        value = value < largest ? value : largest;
        pattern |= static_cast<uint64_t>(value + 0.5) << (k * bits);
    }
    return pattern;
}
