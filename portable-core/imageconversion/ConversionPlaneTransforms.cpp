/*
 * Builds the 3x3 matrices that lead from the texels of an output plane to coordinates in a source
 * plane. The destination transform takes plane texels to normalised placement coordinates; the
 * source transform takes those through the rotation and then, by an inverted plane matrix, into
 * the visible part of the source. Matrices act on column vectors, so the full path is the source
 * transform times the destination transform. Sizes without a usable scale give the zero matrix,
 * which survives both products and inversion.
 */
#include "portable-core/imageconversion/ConversionPlaneTransforms.h"

#include "portable-core/imageconversion/ColorMatrixOperations.h"
#include "portable-core/imageconversion/GetAlignedPlaneRect.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"

namespace {

// Size of the plane relative to the full picture per axis. A negative plane stands for the full
// picture and gets 1 for both.
void PlaneFactors(int32_t pixelFormat, int plane, double& sx, double& sy)
{
    const int bits = plane < 0 ? 0 : GetSubsamplingBits(pixelFormat, plane);
    sx = (bits & 1) ? 0.5 : 1.0;
    sy = (bits & 2) ? 0.5 : 1.0;
}

}  // namespace

Matrix3x3 Matrix3x3::Identity() { return {{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

Matrix3x3 Matrix3x3::Zero() { return {{}}; }

Matrix3x3 Matrix3x3::operator*(const Matrix3x3& other) const
{
    Matrix3x3 product = Zero();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            for (int k = 0; k < 3; ++k)
                product.At(row, column) += At(row, k) * other.At(k, column);
    return product;
}

// Gives the zero matrix when InvertMatrix3 finds the determinant too small.
Matrix3x3 Matrix3x3::Inverse() const
{
    Matrix3x3 inverse;
    InvertMatrix3(inverse.m, m);
    return inverse;
}

Matrix3x3 BuildPlaneMatrix(double sx, double sy, int flags, const CImageRect* rect, int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        return Matrix3x3::Zero();
    Matrix3x3 matrix = Matrix3x3::Identity();
    const bool offset = rect != nullptr && !(flags & kPlaneMatrixIgnoreRect);
    // Nothing to scale or shift here, so the rectangle's size is not even looked at: an empty one
    // still gives the identity.
    if ((flags & kPlaneMatrixNormalised) && !offset && !(flags & kPlaneMatrixHalfTexel))
        return matrix;

    // With kPlaneMatrixIgnoreRect the rectangle loses only its origin; its size still sets the
    // scale.
    const double dx = rect != nullptr ? rect->mRight - rect->mLeft : width;
    const double dy = rect != nullptr ? rect->mBottom - rect->mTop : height;
    // A collapsed or NaN size has no scale; it would fill the matrix with
    // infinities.
    if (!(dx > 0 && dy > 0))
        return Matrix3x3::Zero();

    double ex;
    double ey;
    if (flags & kPlaneMatrixNormalised) {
        ex = 1 / dx;
        ey = 1 / dy;
        if (offset) {
            // Yields x' = (x * width - left) / dx. For a width of 1920 and a rectangle from 480 to
            // 1440 that is 2x - 0.5, so 0.25 maps to 0 and 0.75 to 1.
            matrix.At(0, 0) = width * ex;
            matrix.At(1, 1) = height * ey;
        }
    } else {
        // One plane texel covers 1 / sx picture pixels: with sx = 0.5 and dx = 960, the 480 texels
        // of a halved plane span 0 to 1.
        ex = 1 / (sx * dx);
        ey = 1 / (sy * dy);
        matrix.At(0, 0) = ex;
        matrix.At(1, 1) = ey;
    }
    if (offset) {
        // The origin is in picture pixels, so it is divided by dx without sx.
        matrix.At(0, 2) = -rect->mLeft / dx;
        matrix.At(1, 2) = -rect->mTop / dy;
    }
    if (flags & kPlaneMatrixHalfTexel) {
        // Added after the scale, so it is half a step in output units: texel i lands on (i + 0.5)
        // * ex, less the origin. The inverse matrix subtracts it again.
        matrix.At(0, 2) += ex / 2;
        matrix.At(1, 2) += ey / 2;
    }
    return matrix;
}

Matrix3x3 BuildInversePlaneMatrix(double sx, double sy, int flags, const CImageRect* rect, int32_t width,
                                  int32_t height)
{
    return BuildPlaneMatrix(sx, sy, flags, rect, width, height).Inverse();
}

// The matrices lead from output to source coordinates. With y pointing down, code 6 sends the
// output's top left (0, 0) to (0, 1), the source's bottom left, which turns the picture clockwise.
// Codes 6 and 7 undo each other; the others undo themselves.
Matrix3x3 GetRotationMatrix(int32_t rotation)
{
    // Rows (a, b, c) give a x + b y + c.
    switch (rotation) {
    case 1: return {{-1, 0, 1, 0, 1, 0, 0, 0, 1}};
    case 2: return {{1, 0, 0, 0, -1, 1, 0, 0, 1}};
    case 3: return {{-1, 0, 1, 0, -1, 1, 0, 0, 1}};
    case 4: return {{0, 1, 0, 1, 0, 0, 0, 0, 1}};
    case 5: return {{0, -1, 1, -1, 0, 1, 0, 0, 1}};
    case 6: return {{0, 1, 0, -1, 0, 1, 0, 0, 1}};
    case 7: return {{0, -1, 1, 1, 0, 0, 0, 0, 1}};
    default: return Matrix3x3::Identity();
    }
}

Matrix3x3 BuildSourcePlaneTransform(const CImageTraits& source, int32_t rotation, int plane, int flags)
{
    double sx;
    double sy;
    PlaneFactors(source.mFormat.mPixelFormat, plane, sx, sy);
    const CImageRect margins = GetAlignedPlaneRect(source);
    const int32_t width = source.GetEffectiveWidth();
    const int32_t height = source.GetEffectiveHeight();
    // The margins are distances from the edges, so the right and bottom ones are subtracted from
    // the size to get coordinates. Margins that use up the picture leave no positive size and end
    // in the zero matrix.
    const CImageRect visible{margins.mLeft, margins.mTop, width - margins.mRight, height - margins.mBottom};
    return BuildInversePlaneMatrix(sx, sy, flags, &visible, width, height) * GetRotationMatrix(rotation);
}

Matrix3x3 BuildDestPlaneTransform(const CImageTraits& destination, const CImageRect& placement, int plane, int flags)
{
    double sx;
    double sy;
    PlaneFactors(destination.mFormat.mPixelFormat, plane, sx, sy);
    return BuildPlaneMatrix(sx, sy, flags, &placement, destination.GetEffectiveWidth(),
                            destination.GetEffectiveHeight());
}
