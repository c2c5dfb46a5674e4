#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/CImageTraits.h"

// A 3x3 transform of texture coordinates, row-major, acting on column vectors
// (x, y, 1): v' = M v.
struct Matrix3x3 {
    double m[9];

    static Matrix3x3 Identity();
    static Matrix3x3 Zero();
    double At(int row, int column) const { return m[3 * row + column]; }
    double& At(int row, int column) { return m[3 * row + column]; }
    // this x other: other applies first.
    Matrix3x3 operator*(const Matrix3x3& other) const;
    Matrix3x3 Inverse() const;
};

// Flags of the plane matrices.
constexpr int kPlaneMatrixNormalised = 1;      // normalised coordinates, else texels
constexpr int kPlaneMatrixHalfTexel = 2;       // texel centres
constexpr int kPlaneMatrixIgnoreRect = 4;      // no offset to the rectangle's origin

// Maps a plane's coordinates (texels of a plane subsampled by sx, sy, or
// normalised over the whole picture) to normalised coordinates of the
// rectangle (of the whole w x h picture without one). A negative size, or an
// empty or NaN scale, gives the zero matrix.
Matrix3x3 BuildPlaneMatrix(double sx, double sy, int flags, const CImageRect* rect, int32_t width, int32_t height);
Matrix3x3 BuildInversePlaneMatrix(double sx, double sy, int flags, const CImageRect* rect, int32_t width,
                                  int32_t height);
// The rotation (ImageRotation code) in normalised coordinates; unknown codes
// give the identity.
Matrix3x3 GetRotationMatrix(int32_t rotation);
// Normalised placement coordinates, rotated, to coordinates of a source plane
// (-1: the full-resolution picture) inside its visible picture: normalised
// with kPlaneMatrixNormalised, texels with kPlaneMatrixHalfTexel.
Matrix3x3 BuildSourcePlaneTransform(const CImageTraits& source, int32_t rotation, int plane, int flags);
// Texel coordinates of an output plane to normalised coordinates of the
// placement.
Matrix3x3 BuildDestPlaneTransform(const CImageTraits& destination, const CImageRect& placement, int plane,
                                  int flags);
