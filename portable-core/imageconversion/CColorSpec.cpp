/*
 * Builds the 4 x 4 matrices that convert colours between pixel formats and scales them to 16-bit
 * factors. A conversion is composed in logical component order (source to RGB, adjustment, RGB to
 * destination) and only then permuted into the slots of the two formats. Scaling picks its shift
 * from the families of the same two formats, so both steps must be given the same pair. The
 * self-test drives the matrix path there and back on pseudo-random colours, and its generator word
 * is the only mutable state kept here.
 */
#include "portable-core/imageconversion/CColorSpec.h"

#include <atomic>
#include <cmath>

#include "portable-core/imageconversion/CImageFormat.h"
#include "portable-core/imageconversion/ColorMatrixOperations.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

// Luma weights of red and blue with the reciprocals 1 / (1 - K) kept as
// constants (the correctly rounded values of the exact decimal weights).
struct LumaCoefficients {
    // Green has no field: MakeRGBToYUVMatrix takes it as 1 - kr - kb, which is 0.587 for kBT601.
    double kr;
    double kb;
    double reciprocalKr;
    double reciprocalKb;
};

constexpr LumaCoefficients kBT601{0.299, 0.114, 1.4265335235378032, 1.1286681715575622};
constexpr LumaCoefficients kBT709{0.2126, 0.0722, 1.27000254000508, 1.0778184953653804};
constexpr LumaCoefficients kFCC{0.3, 0.11, 1.4285714285714286, 1.1235955056179776};
constexpr LumaCoefficients kSMPTE240M{0.212, 0.087, 1.2690355329949239, 1.095290251916758};
constexpr LumaCoefficients kBT2020{0.2627, 0.0593, 1.3563000135630001, 1.0630381630700543};

const LumaCoefficients& GetLumaCoefficients(uint32_t matrixCode)
{
    switch (matrixCode) {
    case 1:
        return kBT709;
    case 4:
        return kFCC;
    case 7:
        return kSMPTE240M;
    case 9:
    case 10:
        return kBT2020;
    default:
        return kBT601;
    }
}

// Callers treat every family other than 'r' as YUV.
bool IsRGBFamily(const CImageFormat& format) { return GetFormatFamily(format.mPixelFormat) == 'r'; }

// Digit i of a slot code is the slot of logical component i (0 to 2 the
// colour components, 3 the constant term).
uint32_t GetSourceSlotCode(int32_t pixelFormat)
{
    // Read from the left, 0x1230 puts red, green and blue in slots 1 to 3 and the constant in slot
    // 0. Each code must use the digits 0 to 3 once, or the permuted matrix would lose entries.
    switch (pixelFormat) {
    case k422UYVY:
    case k422YUYV:
        return 0x1203;
    case kARGB:
        return 0x1230;
    case kBGRA:
        return 0x2103;
    case k420SemiPlanarVU:
        return 0x0213;
    default:
        return 0x0123;
    }
}

// Differs from the source code only for packed 4:2:2, where the two chroma slots are swapped (0
// and 2 instead of 2 and 0). A vector written with these slots must go through MoveToSourceSlots
// before it is read as a source.
uint32_t GetDestinationSlotCode(int32_t pixelFormat)
{
    switch (pixelFormat) {
    case k422UYVY:
    case k422YUYV:
        return 0x1023;
    case kARGB:
    case kBGRA:
    case k420SemiPlanarVU:
        return GetSourceSlotCode(pixelFormat);
    default:
        return 0x0123;
    }
}

bool IsFixedGroupMatrix(uint32_t matrixCode) { return matrixCode != 1 && matrixCode != 4 && matrixCode != 7; }

constexpr const char* kScaleOrigin =
    "static void CColorSpec::ScaleMatrixToMulHigh(short *, const CColorSpec::Matrix &, const CImageFormat &, const "
    "CImageFormat &)";

// The fixed start value makes a single-threaded run repeatable.
std::atomic<uint32_t> sTestRandomState{717321};

}  // namespace

CColorSpec::Matrix CColorSpec::Matrix::Identity()
{
    Matrix identity{};
    for (int i = 0; i < 4; ++i)
        identity.At(i, i) = 1;
    return identity;
}

// With row vectors on the left, a * b applies a first and b second. The sum goes into a separate
// matrix, so assigning the product to one of its operands works.
CColorSpec::Matrix CColorSpec::Matrix::operator*(const Matrix& other) const
{
    Matrix product{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += At(row, k) * other.At(k, column);
            product.At(row, column) = sum;
        }
    return product;
}

// Exact comparison without tolerance: an adjustment that is off from the identity by one rounding
// step counts as a real adjustment in ComputeConversionMatrix.
bool CColorSpec::Matrix::operator==(const Matrix& other) const
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != other.m[i])
            return false;
    return true;
}

bool CColorSpec::Matches(const CColorSpec& a, const CColorSpec& b)
{
    const uint32_t wordA = a.GetWord();
    const uint32_t wordB = b.GetWord();
    // The mask drops the range bit, so an "any" word matches with either range.
    if (wordA == wordB || (wordA & ~0x80u) == kColorSpecAny || (wordB & ~0x80u) == kColorSpecAny)
        return true;
    // The range is a single bit with no "any" value, so from here on it has to agree.
    if (a.mFullRange != b.mFullRange)
        return false;
    return (a.mVideoStandard == b.mVideoStandard || a.mVideoStandard == 127 || b.mVideoStandard == 127) &&
           (a.mPrimaries == b.mPrimaries || a.mPrimaries == 255 || b.mPrimaries == 255) &&
           (a.mTransfer == b.mTransfer || a.mTransfer == 255 || b.mTransfer == 255) &&
           (a.mMatrix == b.mMatrix || a.mMatrix == 255 || b.mMatrix == 255);
}

bool CColorSpec::UsesFixedMatrix(const CColorSpec& spec)
{
    if (spec.mFullRange)
        return false;
    return IsFixedGroupMatrix(spec.mMatrix);
}

// Differing codes can still share a matrix: 5 and 6 both use the BT.601 weights. Differing ranges
// cannot, since scale and offset change with the range.
bool CColorSpec::HasSameMatrix(const CColorSpec& source, const CColorSpec& destination)
{
    if (source.mFullRange != destination.mFullRange)
        return false;
    if (source.mMatrix == destination.mMatrix)
        return true;
    return IsFixedGroupMatrix(source.mMatrix) && IsFixedGroupMatrix(destination.mMatrix);
}

// Rows are red, green, blue and the constant; columns are Y, Cb, Cr and the constant. Cb is cs *
// (B - Y) / (1 - kb) and Cr is cs * (R - Y) / (1 - kr), which is why blue's weight in Cb and red's
// in Cr are exactly cs. In video range white (1, 1, 1) gives Y = 219/255 + 16/255 = 235/255, while
// its chroma terms cancel and leave 128/255.
CColorSpec::Matrix CColorSpec::MakeRGBToYUVMatrix(const CColorSpec& spec)
{
    const LumaCoefficients& k = GetLumaCoefficients(spec.mMatrix);
    const double kg = 1 - k.kr - k.kb;
    const double ys = spec.mFullRange ? 1.0 : 219.0 / 255.0;
    const double cs = spec.mFullRange ? 0.5 : 112.0 / 255.0;
    const double yo = spec.mFullRange ? 0.0 : 16.0 / 255.0;

    Matrix matrix{};
    matrix.At(0, 0) = ys * k.kr;
    matrix.At(0, 1) = -cs * k.kr * k.reciprocalKb;
    matrix.At(0, 2) = cs;
    matrix.At(1, 0) = ys * kg;
    matrix.At(1, 1) = -cs * kg * k.reciprocalKb;
    matrix.At(1, 2) = -cs * kg * k.reciprocalKr;
    matrix.At(2, 0) = ys * k.kb;
    matrix.At(2, 1) = cs;
    matrix.At(2, 2) = -cs * k.kb * k.reciprocalKr;
    matrix.At(3, 0) = yo;
    matrix.At(3, 1) = 128.0 / 255.0;
    matrix.At(3, 2) = 128.0 / 255.0;
    matrix.At(3, 3) = 1;
    return matrix;
}

CColorSpec::Matrix& CColorSpec::ComputeConversionMatrix(Matrix& out, const CColorSpec& sourceSpec,
                                                        const CImageFormat& sourceFormat,
                                                        const CImageFormat& destinationFormat,
                                                        const CColorSpec& destinationSpec, const Matrix& adjustment)
{
    const bool sourceRGB = IsRGBFamily(sourceFormat);
    const bool destinationRGB = IsRGBFamily(destinationFormat);

    Matrix logical;
    if (sourceRGB && destinationRGB) {
        // Between RGB formats neither spec is looked at; only the adjustment counts.
        logical = adjustment;
    } else if (sourceRGB) {
        logical = adjustment * MakeRGBToYUVMatrix(destinationSpec);
    } else {
        Matrix toRGB;
        // Inverting the forward matrix keeps both directions on one set of coefficients.
        InvertMatrix4(toRGB, MakeRGBToYUVMatrix(sourceSpec));
        // For YUV to YUV with an equal matrix and no adjustment the identity is set directly,
        // because multiplying the inverse by the forward matrix would leave rounding residue in
        // the ones and zeros.
        if (destinationRGB)
            logical = toRGB * adjustment;
        else if (HasSameMatrix(sourceSpec, destinationSpec) && adjustment == Matrix::Identity())
            logical = Matrix::Identity();
        else
            logical = toRGB * adjustment * MakeRGBToYUVMatrix(destinationSpec);
    }

    const uint32_t sourceSlots = GetSourceSlotCode(sourceFormat.mPixelFormat);
    const uint32_t destinationSlots = GetDestinationSlotCode(destinationFormat.mPixelFormat);
    // Rows move to the source's slots and columns to the destination's. From RGBA to UYVY, red's
    // weight in Y moves from (0, 0) to (0, 1), since Y is written to slot 1.
    Matrix permuted{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            permuted.At(GetComponentOrderDigit(sourceSlots, i), GetComponentOrderDigit(destinationSlots, j)) =
                logical.At(i, j);
    // Written last, so out may be the same object as adjustment.
    out = permuted;
    return out;
}

void CColorSpec::ScaleMatrixToMulHigh(int16_t* out, const Matrix& matrix, const CImageFormat& sourceFormat,
                                      const CImageFormat& destinationFormat)
{
    const bool sourceRGB = IsRGBFamily(sourceFormat);
    const bool destinationRGB = IsRGBFamily(destinationFormat);
    // The shift follows the largest factor expected. YUV to RGB needs factors above 2: blue from
    // Cb in video-range BT.601 is 0.886 * 255 / 112 = 2.017, which is 16525 at shift 13 but would
    // pass 32767 at shift 14. RGB to YUV weights stay below 1, so shift 15 keeps the most
    // precision.
    int shift = 14;
    if (!sourceRGB && destinationRGB)
        shift = 13;
    else if (sourceRGB && !destinationRGB)
        shift = 15;
    const double scale = std::ldexp(1.0, shift);

    for (int i = 0; i < 16; ++i) {
        double value = matrix.m[i] * scale;
        // NaN fails both range comparisons below and would reach the integer cast, which is
        // undefined for it.
        if (std::isnan(value)) {
            RelayLoggerPrintf(GetGlobalRelayLogger(), kScaleOrigin, 5, "Color matrix MulHigh factor %d out of range (%.2f).",
                              i, value);
            value = 0;
        } else if (value > 32767 || value < -32768) {
            // Entries that only rounding pushed past the limits are clamped
            // silently (the unity constant of RGB to YUV among them).
            if (value > 0 && value <= 32768.1) {
                value = 32767;
            } else if (value < 0 && value >= -32768.1) {
                value = -32768;
            } else {
                // At shift 15 a factor of 1.0 scales to 32768 and is clamped silently, while 1.1
                // gives 36044.8 and ends up here.
                RelayLoggerPrintf(GetGlobalRelayLogger(), kScaleOrigin, 5,
                                  "Color matrix MulHigh factor %d out of range (%.2f).", i, value);
                value = value > 0 ? 32767 : -32768;
            }
        }
        // Rounds toward zero, so -100.7 becomes -100; the clamping above keeps the cast in range.
        out[i] = static_cast<int16_t>(std::trunc(value));
    }
}

// A linear congruential step that relies on unsigned wrap-around. A failed exchange reloads state,
// so next is recomputed from what another thread stored and no step is lost. The result lies in 0
// to 1, both ends included.
float CColorSpec::NextTestRandom()
{
    uint32_t state = sTestRandomState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = state * 1664525u + 6969u;
    } while (!sTestRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<float>(next / 4294967295.0);
}

bool CColorSpec::MatchesWithinTolerance(const double* a, const double* b, int count, double tolerance)
{
    // The negated comparison makes NaN fail; a count of 0 passes.
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return false;
    return true;
}

namespace {

void Transform(double out[4], const double in[4], const CColorSpec::Matrix& matrix)
{
    // Collected apart from the input, so out and in may be the same array.
    double result[4];
    for (int column = 0; column < 4; ++column) {
        double sum = 0;
        for (int row = 0; row < 4; ++row)
            sum += in[row] * matrix.At(row, column);
        result[column] = sum;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = result[i];
}

// A vector written in a format's destination slots, moved to the slots in
// which the same format is read (they differ for packed 4:2:2).
void MoveToSourceSlots(double out[4], const double in[4], int32_t pixelFormat)
{
    const uint32_t written = GetDestinationSlotCode(pixelFormat);
    const uint32_t read = GetSourceSlotCode(pixelFormat);
    // RoundTrips and SelfTest pass one array as both in and out, so the move needs a buffer. For
    // UYVY it swaps slots 0 and 2; for formats with equal codes it changes nothing.
    double moved[4];
    for (int i = 0; i < 4; ++i)
        moved[GetComponentOrderDigit(read, i)] = in[GetComponentOrderDigit(written, i)];
    for (int i = 0; i < 4; ++i)
        out[i] = moved[i];
}

// Bit 7 of the constant is clear, so every test spec is video range and only the matrix code
// varies.
CColorSpec MakeTestSpec(uint32_t matrixCode) { return CColorSpec(0x00020205u | (matrixCode << 24)); }

// One leg there and back: from (fromSpec, from) into (toSpec, to) and back.
bool RoundTrips(const double value[4], const CColorSpec& fromSpec, const CImageFormat& from, const CColorSpec& toSpec,
                const CImageFormat& to)
{
    const CColorSpec::Matrix identity = CColorSpec::Matrix::Identity();
    CColorSpec::Matrix there;
    CColorSpec::Matrix back;
    CColorSpec::ComputeConversionMatrix(there, fromSpec, from, to, toSpec, identity);
    CColorSpec::ComputeConversionMatrix(back, toSpec, to, from, fromSpec, identity);

    double converted[4];
    Transform(converted, value, there);
    MoveToSourceSlots(converted, converted, to.mPixelFormat);
    double returned[4];
    Transform(returned, converted, back);
    // The value came in from's read slots, so the result has to be moved there before the two are
    // compared.
    MoveToSourceSlots(returned, returned, from.mPixelFormat);
    return CColorSpec::MatchesWithinTolerance(returned, value, 4, 1e-4);
}

}  // namespace

// Stops at the first failure. A full run draws 342 random numbers, three for each of the 19 x 6
// pairs of format and code.
bool CColorSpec::SelfTest()
{
    constexpr uint32_t kCodes[] = {1, 2, 4, 5, 6, 7};
    const CImageFormat rgba{kRGBA, kComponentOrderNormal};
    for (int32_t format = 1; format <= 19; ++format) {
        const CImageFormat imageFormat{format, kComponentOrderNormal};
        for (uint32_t code : kCodes) {
            const CColorSpec spec = MakeTestSpec(code);
            // Braces evaluate left to right, so the draws have a fixed order. The fourth component
            // must be 1 for the constant row to take effect.
            const double colour[4] = {NextTestRandom(), NextTestRandom(), NextTestRandom(), 1.0};
            if (!RoundTrips(colour, spec, rgba, spec, imageFormat))
                return false;

            // The colour as this format holds it, in its read slots.
            CColorSpec::Matrix into;
            ComputeConversionMatrix(into, spec, rgba, imageFormat, spec, Matrix::Identity());
            double held[4];
            Transform(held, colour, into);
            MoveToSourceSlots(held, held, format);

            // The held colour is neither clamped nor quantised, so the tolerance only has to
            // absorb floating-point error.
            for (int32_t other = 1; other <= 19; ++other)
                for (uint32_t otherCode : kCodes)
                    if (!RoundTrips(held, spec, imageFormat, MakeTestSpec(otherCode), CImageFormat{other, 0x0123}))
                        return false;
        }
    }
    return true;
}
