#pragma once

#include <cstdint>

// A double-precision reference of the colour conversions between R'G'B' and
// Y'CbCr, written from the standards' definitions independently of the
// converter: for every matrix code (1 BT.709, 4 FCC, 5 and 6 BT.601, 7 SMPTE
// 240M, 9 and 10 BT.2020, every other code the BT.601 weights), in video
// range (luma 16 to 235, chroma 16 to 240) or full range (0 to 255, chroma
// centred on 128), both directions.
//
// Normalised values are code values divided by 255, as the converter's
// matrices take them; byte values are the exact results rounded to the
// nearest code and clamped to 0..255.
class CTestColorModel {
public:
    CTestColorModel(int matrixCode, bool fullRange);

    double GetKr() const { return mKr; }
    double GetKb() const { return mKb; }

    // R'G'B' in 0..1 to normalised Y'CbCr and back.
    void RGBToYUV(const double rgb[3], double yuv[3]) const;
    void YUVToRGB(const double yuv[3], double rgb[3]) const;

    void RGBToYUV8(const uint8_t rgb[3], uint8_t yuv[3]) const;
    void YUVToRGB8(const uint8_t yuv[3], uint8_t rgb[3]) const;

private:
    double mKr;
    double mKb;
    bool mFullRange;
};
