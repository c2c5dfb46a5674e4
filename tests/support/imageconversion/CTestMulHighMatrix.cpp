/*
 * Runs the converter's own two matrix steps for a format pair and keeps the 16-bit result for
 * tests that call kernels directly.
 */
#include "tests/support/imageconversion/CTestMulHighMatrix.h"

#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CImageFormat.h"
#include "portable-core/imageconversion/ColorMatrixOperations.h"

CTestMulHighMatrix::CTestMulHighMatrix(uint32_t sourceSpec, int32_t sourceFormat, int32_t destinationFormat,
                                       uint32_t destinationSpec)
{
    const CImageFormat source{sourceFormat, kComponentOrderNormal};
    const CImageFormat destination{destinationFormat, kComponentOrderNormal};
    CColorSpec::Matrix matrix;
    CColorSpec::ComputeConversionMatrix(matrix, CColorSpec(sourceSpec), source, destination,
                                        CColorSpec(destinationSpec), MakeColorAdjustmentMatrix(0, 0, 0));
    // Needs the matrix filled by the call above, and takes the same two formats; the result stays
    // valid as long as this object lives.
    CColorSpec::ScaleMatrixToMulHigh(mValues, matrix, source, destination);
}
