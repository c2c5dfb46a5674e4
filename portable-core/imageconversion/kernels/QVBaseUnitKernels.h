/*
 * Declares the base unit's entry points, which share one signature so that they can be stored as a
 * ConverterFunction. A kernel gets everything through one QVKernelContext: it reads mSource,
 * writes the planes of mDest and returns nothing, leaving its outcome in mStatus. Since mStatus
 * starts at -1, a kernel that returns without setting it counts as failed. The source region and
 * the plane addresses come from QVKernelFrame.
 */
#pragma once

#include "portable-core/imageconversion/kernels/QVKernelContext.h"

// The kernels of the base conversion unit (QVCONVERTER_BASE), each a
// ConverterFunction that the converter registry reaches through its level-3
// pointer. Names give source, destination and geometry variant.
//
// Each family has its own file; the Arm entries report kQVStatusUnavailable
// on this processor family (NEONKernels.cpp).

// 4:2:0 planar to 32-bit RGB.
void VU_420Planar_ARGB(QVKernelContext* context);
// The fixed BT.601 arithmetic floors at each step, so video white misses 255: Y 235 with U and V
// at 128 gives a red sum of 8752 + 6536 - 7133 = 8155, and 8155 >> 5 is 254. Y 16 gives -3, which
// shifts to -1 and is clamped to 0.
void VU_420Planar_BGRA(QVKernelContext* context);
void VU_420Planar_RGBA(QVKernelContext* context);
// The line blend floors more often than the plain conversion, so two equal rows do not reproduce
// it: a sum of 8155 in both rows is scaled to 254, then weighted to 63 for each row, and 2 x (63 +
// 63) = 252 where the plain conversion gives 254.
void VU_420Planar_ARGB_Deint(QVKernelContext* context);
void VU_420Planar_BGRA_Deint(QVKernelContext* context);
void VU_420Planar_RGBA_Deint(QVKernelContext* context);
// An odd last column is dropped before halving, since the converter's target is half the width
// rounded down: 7 columns are cut to 6 and give 3 pixels, where a fourth would land outside the
// target.
void VU_420Planar_ARGB_HalfWidth(QVKernelContext* context);
void VU_420Planar_BGRA_HalfWidth(QVKernelContext* context);
void VU_420Planar_RGBA_HalfWidth(QVKernelContext* context);
void VU_420Planar_ARGB_OneFourth(QVKernelContext* context);
void VU_420Planar_BGRA_OneFourth(QVKernelContext* context);
void VU_420Planar_RGBA_OneFourth(QVKernelContext* context);

// Arm entries.
void NEON_420Planar_RGB565(QVKernelContext* context);
void NEON_420Planar_RGB565_Deint(QVKernelContext* context);
void NEON_420Planar_RGB565_OneFourth(QVKernelContext* context);
void NEON_420Planar_RGB565_HalfHeight(QVKernelContext* context);
void NEON_420Planar_RGBA(QVKernelContext* context);
void NEON_420Planar_RGBA_OneFourth(QVKernelContext* context);
void NEON_420Planar_RGBA_HalfHeight(QVKernelContext* context);

// 4:2:2 planar to 32-bit RGB.
void VU_422Planar_ARGB(QVKernelContext* context);
// 4:2:2 halves chroma across only: a 5 x 5 region covers 3 x 5 samples in each chroma plane,
// against 3 x 3 for 4:2:0, so chroma advances with each picture row.
void VU_422Planar_BGRA(QVKernelContext* context);
void VU_422Planar_RGBA(QVKernelContext* context);
void VU_422Planar_ARGB_Deint(QVKernelContext* context);
void VU_422Planar_BGRA_Deint(QVKernelContext* context);
void VU_422Planar_RGBA_Deint(QVKernelContext* context);

// Planar YUV to RGB 5-6-5.
void VU_420Planar_RGB565(QVKernelContext* context);
void VU_420Planar_RGB565_Deint(QVKernelContext* context);
void VU_420Planar_RGB565_OneFourth(QVKernelContext* context);
void VU_420Planar_RGB565_HalfWidth(QVKernelContext* context);
void VU_422Planar_RGB565(QVKernelContext* context);
void VU_422Planar_RGB565_Deint(QVKernelContext* context);
void VU_422Planar_RGB565_OneFourth(QVKernelContext* context);

// Packed 4:2:2 to 32-bit RGB and RGB 5-6-5.
void VU_422YUYV_ARGB(QVKernelContext* context);
void VU_422YUYV_BGRA(QVKernelContext* context);
void VU_422YUYV_RGBA(QVKernelContext* context);
// UYVY holds luma in the odd bytes and YUYV in the even ones, so a mix-up reads chroma as
// brightness. In both, two pixels share one four-byte group, which is why the source origin is
// lowered to an even column.
void VU_422UYVY_ARGB(QVKernelContext* context);
void VU_422UYVY_BGRA(QVKernelContext* context);
void VU_422UYVY_RGBA(QVKernelContext* context);
void VU_422UYVY_ARGB_Deint(QVKernelContext* context);
void VU_422UYVY_BGRA_Deint(QVKernelContext* context);
void VU_422UYVY_RGBA_Deint(QVKernelContext* context);
void VU_422UYVY_RGB565(QVKernelContext* context);
void VU_422UYVY_RGB565_Deint(QVKernelContext* context);

// Planar YUV to packed 4:2:2.
void VU_420Planar_422YUYV(QVKernelContext* context);
void VU_420Planar_422UYVY(QVKernelContext* context);
void VU_420Planar_422UYVY_Deint(QVKernelContext* context);
void VU_420Planar_422UYVY_OneFourth(QVKernelContext* context);
void VU_420Planar_422UYVY_HalfWidth(QVKernelContext* context);
void VU_422Planar_422UYVY(QVKernelContext* context);
void VU_422Planar_422UYVY_Deint(QVKernelContext* context);
void VU_422Planar_422UYVY_OneFourth(QVKernelContext* context);
void VU_444Planar_422UYVY(QVKernelContext* context);
void VU_444Planar_422UYVY_Deint(QVKernelContext* context);
void VU_444Planar_422UYVY_OneFourth(QVKernelContext* context);

// Packed 4:2:2 to 4:2:0.
void VU_422YUYV_420Planar(QVKernelContext* context);
// Two source rows share one chroma row in the result; an odd last row is paired with itself, so 5
// rows give 3 chroma rows.
void VU_422UYVY_420Planar(QVKernelContext* context);
void VU_422YUYV_420SemiPlanarUV(QVKernelContext* context);
void VU_422UYVY_420SemiPlanarUV(QVKernelContext* context);

// RGB 5-6-5 to 32-bit RGB.
void VU_RGB565_ARGB(QVKernelContext* context);
// Fields keep zeros in their low bits, so full intensity stays below 255: a 5-bit 31 becomes 248
// and a 6-bit 63 becomes 252. Rows are converted with streaming enabled, hence the store fence
// before the status is set.
void VU_RGB565_BGRA(QVKernelContext* context);
void VU_RGB565_RGBA(QVKernelContext* context);

// 32-bit channel-order swaps (each serves both directions where it can).
void VU_ARGB_BGRA(QVKernelContext* context);
// Takes source bytes 1, 2, 3, 0, a rotation that is not its own inverse, so the way back needs
// VU_RGBA_ARGB with 3, 0, 1, 2.
void VU_ARGB_RGBA(QVKernelContext* context);
void VU_RGBA_BGRA(QVKernelContext* context);
void VU_RGBA_ARGB(QVKernelContext* context);

// Any-planar chroma conversions, planar and semi-planar rearrangements.
void VU_AnyPlanar_AnyPlanar(QVKernelContext* context);
void VU_Planar_SemiPlanar(QVKernelContext* context);
void VU_SemiPlanar_Planar(QVKernelContext* context);
void VU_SemiPlanar_Planar_Deint(QVKernelContext* context);
void VU_SemiPlanar_Planar_OneFourth(QVKernelContext* context);

// Scalar planar to 32-bit RGB.
void Scalar_420Planar_ARGB(QVKernelContext* context);
// The scalar arithmetic is the reference that the SIMD variants match bit for bit, so a change of
// rounding in one form has to be made in both.
void Scalar_420Planar_BGRA(QVKernelContext* context);
void Scalar_420Planar_RGBA(QVKernelContext* context);
void Scalar_422Planar_ARGB(QVKernelContext* context);
void Scalar_422Planar_BGRA(QVKernelContext* context);
void Scalar_422Planar_RGBA(QVKernelContext* context);

// Semi-planar to packed 4:2:2 (the plain UV forms also read slow memory).
void VU_420SemiPlanarUV_422YUYV(QVKernelContext* context);
void VU_420SemiPlanarUV_422UYVY(QVKernelContext* context);
void VU_420SemiPlanarUV_422UYVY_Deint(QVKernelContext* context);
void VU_420SemiPlanarUV_422UYVY_OneFourth(QVKernelContext* context);
void VU_420SemiPlanarVU_422YUYV(QVKernelContext* context);
void VU_420SemiPlanarVU_422UYVY(QVKernelContext* context);
void VU_420SemiPlanarVU_422UYVY_Deint(QVKernelContext* context);
void VU_420SemiPlanarVU_422UYVY_OneFourth(QVKernelContext* context);

// Semi-planar to 32-bit RGB (UV to BGRA also reads slow memory).
void VU_420SemiPlanarUV_ARGB(QVKernelContext* context);
void VU_420SemiPlanarUV_BGRA(QVKernelContext* context);
void VU_420SemiPlanarUV_RGBA(QVKernelContext* context);
// VU order stores V first. V feeds the red term and U the blue one, so reading the pair in the
// wrong order exchanges red and blue casts.
void VU_420SemiPlanarVU_ARGB(QVKernelContext* context);
void VU_420SemiPlanarVU_BGRA(QVKernelContext* context);
void VU_420SemiPlanarVU_RGBA(QVKernelContext* context);
void VU_420SemiPlanarUV_ARGB_Deint(QVKernelContext* context);
void VU_420SemiPlanarUV_BGRA_Deint(QVKernelContext* context);
void VU_420SemiPlanarUV_RGBA_Deint(QVKernelContext* context);
void VU_420SemiPlanarVU_ARGB_Deint(QVKernelContext* context);
void VU_420SemiPlanarVU_BGRA_Deint(QVKernelContext* context);
void VU_420SemiPlanarVU_RGBA_Deint(QVKernelContext* context);
void VU_420SemiPlanarUV_ARGB_OneFourth(QVKernelContext* context);
void VU_420SemiPlanarUV_BGRA_OneFourth(QVKernelContext* context);
void VU_420SemiPlanarUV_RGBA_OneFourth(QVKernelContext* context);
void VU_420SemiPlanarVU_ARGB_OneFourth(QVKernelContext* context);
void VU_420SemiPlanarVU_BGRA_OneFourth(QVKernelContext* context);
void VU_420SemiPlanarVU_RGBA_OneFourth(QVKernelContext* context);

// Tiled layouts.
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar(QVKernelContext* context);
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace(QVKernelContext* context);
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_OneFourth(QVKernelContext* context);
// The destination tile has to be found from mDestOriginX and mDestOriginY, not from the moved
// pointers: with 64 x 16 luma tiles, origin (70, 20) lies in tile column 1, tile row 1, at (6, 4)
// inside that tile.
void VU_422UYVY_420SemiPlanarUVTiled64x16(QVKernelContext* context);
void VU_422YUYV_420SemiPlanarUVTiled64x16(QVKernelContext* context);
void VU_420Planar_420SemiPlanarUVTiled64x16(QVKernelContext* context);
void VU_Planar_Tiled64x16(QVKernelContext* context);
void VU_ARGB_420SemiPlanarUVTiled64x16(QVKernelContext* context);
void VU_BGRA_420SemiPlanarUVTiled64x16(QVKernelContext* context);
void VU_RGBA_420SemiPlanarUVTiled64x16(QVKernelContext* context);

// 32-bit RGB to 4:2:0.
void VU_ARGB_420SemiPlanar(QVKernelContext* context);
void VU_BGRA_420SemiPlanar(QVKernelContext* context);
void VU_RGBA_420SemiPlanar(QVKernelContext* context);
void VU_ARGB_420Planar(QVKernelContext* context);
void VU_BGRA_420Planar(QVKernelContext* context);
void VU_RGBA_420Planar(QVKernelContext* context);

// Colour-matrix kernels.
void VU_Matrix_444Planar_Interleaved32(QVKernelContext* context);
// The matrix kernels take signed 16-bit coefficients from mMatrix, which stays null unless the
// front end sets it for them.
void VU_Matrix_420Planar_Interleaved32(QVKernelContext* context);
void VU_Matrix_420Planar_Interleaved32_OneFourth(QVKernelContext* context);
void VU_Matrix_420SemiPlanar_Interleaved32(QVKernelContext* context);
void VU_Matrix_420SemiPlanar_Interleaved32_OneFourth(QVKernelContext* context);
void VU_Matrix_420SemiPlanar_Interleaved32_Deint(QVKernelContext* context);
// Reached by no registry entry; deinterlaces 4:2:0 planar as the semi-planar kernel does.
void VU_Matrix_420Planar_Interleaved32_Deint(QVKernelContext* context);
void VU_Matrix_Interleaved32_444Planar(QVKernelContext* context);
void VU_Matrix_Interleaved32_420Planar(QVKernelContext* context);
void VU_Matrix_Interleaved32_420SemiPlanar(QVKernelContext* context);
void VU_Matrix_Interleaved32_Interleaved32(QVKernelContext* context);
void VU_Matrix_Interleaved32_420SemiPlanarTiled64x16(QVKernelContext* context);

// Identity copies: the search's fallbacks between equal formats.
void VU_Identity8_Deint(QVKernelContext* context);
void Scalar_Identity8_OneFourth(QVKernelContext* context);
void Scalar_Identity8_HalfHeight(QVKernelContext* context);
void Scalar_Identity8_HalfWidth(QVKernelContext* context);
void Scalar_Identity(QVKernelContext* context);

// Picture checksum and histogram, each reached through four CPU-level
// pointers of its own (only level 3 set).
void PictureChecksum(QVKernelContext* context);
// The histograms go into mWorkArea, so this kernel cannot use that area as free scratch space.
void PictureHistogram(QVKernelContext* context);
// Indexed by CPU level, 0 to 3. The extern is needed because a const array at namespace scope
// otherwise has internal linkage, and other files could not link to the definition.
extern const ConverterFunction kQVChecksumKernels[4];
extern const ConverterFunction kQVHistogramKernels[4];
