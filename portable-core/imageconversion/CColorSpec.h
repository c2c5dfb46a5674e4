#pragma once

#include <cstdint>

struct CImageFormat;

// A picture's colour description in one 32-bit word: video standard (bits 0
// to 6, 127 = any), full range (bit 7), primaries, transfer and matrix codes
// (one byte each, 255 = any). Only the matrix code and the range enter a
// colour matrix; primaries and transfer are carried and matched.
struct CColorSpec {
    uint32_t mVideoStandard : 7;
    uint32_t mFullRange : 1;
    uint32_t mPrimaries : 8;
    uint32_t mTransfer : 8;
    uint32_t mMatrix : 8;

    static constexpr uint32_t kColorSpecDefault = 0x02020205;
    static constexpr uint32_t kColorSpecAny = 0xFFFFFF7F;

    constexpr CColorSpec() : CColorSpec(kColorSpecDefault) {}
    constexpr explicit CColorSpec(uint32_t word)
        : mVideoStandard(word & 0x7F), mFullRange((word >> 7) & 1), mPrimaries((word >> 8) & 0xFF),
          mTransfer((word >> 16) & 0xFF), mMatrix(word >> 24)
    {
    }

    constexpr uint32_t GetWord() const
    {
        return static_cast<uint32_t>(mVideoStandard) | (static_cast<uint32_t>(mFullRange) << 7) |
               (static_cast<uint32_t>(mPrimaries) << 8) | (static_cast<uint32_t>(mTransfer) << 16) |
               (static_cast<uint32_t>(mMatrix) << 24);
    }
    constexpr bool operator==(const CColorSpec& other) const { return GetWord() == other.GetWord(); }

    // A 4 x 4 colour matrix used with row vectors on the left: out = in x M,
    // in = (c0, c1, c2, 1) of components normalised to 0..1, the last row the
    // constant terms.
    struct Matrix {
        double m[16];

        double& At(int row, int column) { return m[4 * row + column]; }
        double At(int row, int column) const { return m[4 * row + column]; }
        static Matrix Identity();
        // this x other
        Matrix operator*(const Matrix& other) const;
        bool operator==(const Matrix& other) const;
    };

    // Equal words, or either any; else equal ranges and every field equal or
    // any on one side.
    static bool Matches(const CColorSpec& a, const CColorSpec& b);
    // True for the video-range specs that the fixed BT.601 kernels serve.
    static bool UsesFixedMatrix(const CColorSpec& spec);
    // True when a YUV to YUV conversion between the two needs no matrix.
    static bool HasSameMatrix(const CColorSpec& source, const CColorSpec& destination);
    static Matrix MakeRGBToYUVMatrix(const CColorSpec& spec);
    // The matrix from the source's components to the destination's, the
    // adjustment applied in RGB, permuted into the formats' component slots.
    static Matrix& ComputeConversionMatrix(Matrix& out, const CColorSpec& sourceSpec, const CImageFormat& sourceFormat,
                                           const CImageFormat& destinationFormat, const CColorSpec& destinationSpec,
                                           const Matrix& adjustment);
    // The 16 entries scaled by 2^13, 2^14 or 2^15 by the formats' families and
    // truncated; out-of-range entries are clamped (and logged when beyond
    // rounding).
    static void ScaleMatrixToMulHigh(int16_t* out, const Matrix& matrix, const CImageFormat& sourceFormat,
                                     const CImageFormat& destinationFormat);

    // Round trips of pseudo-random colours through every format and matrix
    // code; true when every one comes back within 1e-4.
    static bool SelfTest();
    // The self-test's generator: one process-wide state word.
    static float NextTestRandom();
    static bool MatchesWithinTolerance(const double* a, const double* b, int count, double tolerance);
};

static_assert(sizeof(CColorSpec) == 4);
