/*
 * Holds the constant data that maps a pair of pixel formats and a scaling mode to a conversion
 * kernel, plus the one function that turns a mode into a column. Each table row gives an input
 * format, an output format, a capabilities value and six kernel sets, and GetSetIndex yields the
 * position of the set a mode uses. A format pair may fill several rows that differ in capabilities
 * or CPU requirement, so a pair alone does not identify a row. A second, shorter array holds
 * kernel sets that carry no format ids. Nothing here runs a kernel or changes state; the tables
 * are read-only and only supply function pointers.
 */
#include "portable-core/imageconversion/converter/QVBasicConverterRegistry.h"

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVResampleUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVRotateUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVUnitTag.h"

// Turns a scaling mode into the position of its set within a row. The result always lies between 0
// and 5, matching the six sets each row lists, and there is no error value: a negative or unknown
// mode lands on 5 like any other unlisted one. The numbers returned here and the column order of
// the table form one contract, so reordering either alone would make rows hand out the kernel of
// another mode without a compile error.
int QVBasicConverterSetEntry::GetSetIndex(int32_t scalingMode)
{
    // The modes 17 to 20 do not follow the column order, so the mapping cannot be replaced by
    // subtracting 16. Mode 18, for example, would then give 2, the one-fourth column, where the
    // half-width column 4 is needed.
    switch (scalingMode) {
    case 0:
        return 0;
    // Deinterlacing sometimes sits in a row of its own. For 12 to 6 with the matrix kernels, the
    // row with capabilities 3 has an empty set at this index, and the kernel is found in the later
    // row with capabilities 1.
    case 17:
        return 1;
    // For input 1 and output 6 this index finds VU_420Planar_ARGB_OneFourth in the row with
    // capabilities 0 and the matrix kernel in the row with capabilities 1, while the scalar row
    // for the same pair has an empty set here.
    case 20:
        return 2;
    // Only the two NEON rows, 1 to 9 and 1 to 8, fill this column. For every other row the index
    // leads to an empty set.
    case 19:
        return 3;
    // Filled in five rows, all with input format 1: outputs 6, 7, 8, 9 and 4. The NEON rows leave
    // it empty, so for 1 to 9 the half-width kernel comes from the second row of that pair.
    case 18:
        return 4;
    // Every other mode shares the last column, which is empty in every row of the table. A mode
    // such as 5 therefore gets a valid index but no format-specific kernel.
    default:
        return 5;
    }
}

// A set of one kernel, built for CPU level 3 only; its name is the kernel's.
#define QV_SET(unit, requirement, kernel) \
    QVBasicConverterSet { unit, requirement, #kernel, {nullptr, nullptr, nullptr, &kernel} }
// The short macros below differ only in the requirement they attach, and it belongs to the set,
// not to the row. One kernel may serve several rows: VU_ARGB_BGRA is listed for 6 to 7 and for 7
// to 6, because reversing the four bytes is its own inverse, and VU_RGBA_BGRA likewise serves both
// directions between 7 and 8. Changing such a kernel affects each row that names it.
#define VU(kernel) QV_SET(QVCONVERTER_BASE, kQVRequiresUnitTag, kernel)
// Used only by the first two rows. Their format pairs appear again further down with VU kernels,
// which cover modes these rows leave empty, such as deinterlacing for 1 to 8.
#define NEON(kernel) QV_SET(QVCONVERTER_BASE, kQVRequiresArm, kernel)
// Carries no CPU requirement. In the table it appears in six rows, from formats 1 and 2 to 6, 7
// and 8, which repeat the pairs of earlier VU rows but fill only the unscaled column.
#define SCALAR(kernel) QV_SET(QVCONVERTER_BASE, kQVRequiresNothing, kernel)
// Keeps a column's place when a row has no kernel for it. Sets are matched by position, so
// dropping the one in the 1 to 8 NEON row would slide its one-fourth kernel into the deinterlace
// column and still compile. It also lets a pair be split where capabilities differ, since that
// value covers a whole row: 12 to 4 has its unscaled kernel in a row with capabilities 2, and its
// deinterlace and one-fourth kernels in a row with 0 whose first set is empty.
#define NONE \
    QVBasicConverterSet {}

// Pixel-format ids as ImagePixelFormat numbers them. Columns: input format,
// output format, capabilities, then the sets for None,
// Deinterlace, One-fourth, Half-height, Half-width and the other modes.
const QVBasicConverterSetEntry QVBasicConverterRegistry[kQVBasicConverterRegistrySize] = {
    /*   0 */ {1, 9, 0, {NEON(NEON_420Planar_RGB565), NEON(NEON_420Planar_RGB565_Deint), NEON(NEON_420Planar_RGB565_OneFourth), NEON(NEON_420Planar_RGB565_HalfHeight), NONE, NONE}},
    /*   1 */ {1, 8, 0, {NEON(NEON_420Planar_RGBA), NONE, NEON(NEON_420Planar_RGBA_OneFourth), NEON(NEON_420Planar_RGBA_HalfHeight), NONE, NONE}},
    /*   2 */ {1, 6, 0, {VU(VU_420Planar_ARGB), VU(VU_420Planar_ARGB_Deint), VU(VU_420Planar_ARGB_OneFourth), NONE, VU(VU_420Planar_ARGB_HalfWidth), NONE}},
    /*   3 */ {1, 7, 0, {VU(VU_420Planar_BGRA), VU(VU_420Planar_BGRA_Deint), VU(VU_420Planar_BGRA_OneFourth), NONE, VU(VU_420Planar_BGRA_HalfWidth), NONE}},
    /*   4 */ {1, 8, 0, {VU(VU_420Planar_RGBA), VU(VU_420Planar_RGBA_Deint), VU(VU_420Planar_RGBA_OneFourth), NONE, VU(VU_420Planar_RGBA_HalfWidth), NONE}},
    /*   5 */ {2, 6, 0, {VU(VU_422Planar_ARGB), VU(VU_422Planar_ARGB_Deint), NONE, NONE, NONE, NONE}},
    /*   6 */ {2, 7, 0, {VU(VU_422Planar_BGRA), VU(VU_422Planar_BGRA_Deint), NONE, NONE, NONE, NONE}},
    /*   7 */ {2, 8, 0, {VU(VU_422Planar_RGBA), VU(VU_422Planar_RGBA_Deint), NONE, NONE, NONE, NONE}},
    /*   8 */ {1, 9, 0, {VU(VU_420Planar_RGB565), VU(VU_420Planar_RGB565_Deint), VU(VU_420Planar_RGB565_OneFourth), NONE, VU(VU_420Planar_RGB565_HalfWidth), NONE}},
    /*   9 */ {2, 9, 0, {VU(VU_422Planar_RGB565), VU(VU_422Planar_RGB565_Deint), VU(VU_422Planar_RGB565_OneFourth), NONE, NONE, NONE}},
    /*  10 */ {16, 6, 0, {VU(VU_422YUYV_ARGB), NONE, NONE, NONE, NONE, NONE}},
    /*  11 */ {16, 7, 0, {VU(VU_422YUYV_BGRA), NONE, NONE, NONE, NONE, NONE}},
    /*  12 */ {16, 8, 0, {VU(VU_422YUYV_RGBA), NONE, NONE, NONE, NONE, NONE}},
    /*  13 */ {4, 6, 0, {VU(VU_422UYVY_ARGB), VU(VU_422UYVY_ARGB_Deint), NONE, NONE, NONE, NONE}},
    /*  14 */ {4, 7, 0, {VU(VU_422UYVY_BGRA), VU(VU_422UYVY_BGRA_Deint), NONE, NONE, NONE, NONE}},
    /*  15 */ {4, 8, 0, {VU(VU_422UYVY_RGBA), VU(VU_422UYVY_RGBA_Deint), NONE, NONE, NONE, NONE}},
    /*  16 */ {4, 9, 0, {VU(VU_422UYVY_RGB565), VU(VU_422UYVY_RGB565_Deint), NONE, NONE, NONE, NONE}},
    /*  17 */ {1, 16, 0, {VU(VU_420Planar_422YUYV), NONE, NONE, NONE, NONE, NONE}},
    /*  18 */ {1, 4, 0, {VU(VU_420Planar_422UYVY), VU(VU_420Planar_422UYVY_Deint), VU(VU_420Planar_422UYVY_OneFourth), NONE, VU(VU_420Planar_422UYVY_HalfWidth), NONE}},
    /*  19 */ {2, 4, 0, {VU(VU_422Planar_422UYVY), VU(VU_422Planar_422UYVY_Deint), VU(VU_422Planar_422UYVY_OneFourth), NONE, NONE, NONE}},
    /*  20 */ {3, 4, 0, {VU(VU_444Planar_422UYVY), VU(VU_444Planar_422UYVY_Deint), VU(VU_444Planar_422UYVY_OneFourth), NONE, NONE, NONE}},
    /*  21 */ {16, 1, 0, {VU(VU_422YUYV_420Planar), NONE, NONE, NONE, NONE, NONE}},
    /*  22 */ {4, 1, 0, {VU(VU_422UYVY_420Planar), NONE, NONE, NONE, NONE, NONE}},
    /*  23 */ {16, 12, 0, {VU(VU_422YUYV_420SemiPlanarUV), NONE, NONE, NONE, NONE, NONE}},
    /*  24 */ {4, 12, 0, {VU(VU_422UYVY_420SemiPlanarUV), NONE, NONE, NONE, NONE, NONE}},
    /*  25 */ {9, 6, 0, {VU(VU_RGB565_ARGB), NONE, NONE, NONE, NONE, NONE}},
    /*  26 */ {9, 7, 0, {VU(VU_RGB565_BGRA), NONE, NONE, NONE, NONE, NONE}},
    /*  27 */ {9, 8, 0, {VU(VU_RGB565_RGBA), NONE, NONE, NONE, NONE, NONE}},
    /*  28 */ {6, 7, 0, {VU(VU_ARGB_BGRA), NONE, NONE, NONE, NONE, NONE}},
    /*  29 */ {6, 8, 0, {VU(VU_ARGB_RGBA), NONE, NONE, NONE, NONE, NONE}},
    /*  30 */ {7, 6, 0, {VU(VU_ARGB_BGRA), NONE, NONE, NONE, NONE, NONE}},
    /*  31 */ {7, 8, 0, {VU(VU_RGBA_BGRA), NONE, NONE, NONE, NONE, NONE}},
    /*  32 */ {8, 6, 0, {VU(VU_RGBA_ARGB), NONE, NONE, NONE, NONE, NONE}},
    /*  33 */ {8, 7, 0, {VU(VU_RGBA_BGRA), NONE, NONE, NONE, NONE, NONE}},
    /*  34 */ {1, 2, 0, {VU(VU_AnyPlanar_AnyPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  35 */ {1, 3, 0, {VU(VU_AnyPlanar_AnyPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  36 */ {2, 1, 0, {VU(VU_AnyPlanar_AnyPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  37 */ {2, 3, 0, {VU(VU_AnyPlanar_AnyPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  38 */ {3, 1, 0, {VU(VU_AnyPlanar_AnyPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  39 */ {3, 2, 0, {VU(VU_AnyPlanar_AnyPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  40 */ {1, 6, 0, {SCALAR(Scalar_420Planar_ARGB), NONE, NONE, NONE, NONE, NONE}},
    /*  41 */ {1, 7, 0, {SCALAR(Scalar_420Planar_BGRA), NONE, NONE, NONE, NONE, NONE}},
    /*  42 */ {1, 8, 0, {SCALAR(Scalar_420Planar_RGBA), NONE, NONE, NONE, NONE, NONE}},
    /*  43 */ {2, 6, 0, {SCALAR(Scalar_422Planar_ARGB), NONE, NONE, NONE, NONE, NONE}},
    /*  44 */ {2, 7, 0, {SCALAR(Scalar_422Planar_BGRA), NONE, NONE, NONE, NONE, NONE}},
    /*  45 */ {2, 8, 0, {SCALAR(Scalar_422Planar_RGBA), NONE, NONE, NONE, NONE, NONE}},
    /*  46 */ {1, 12, 0, {VU(VU_Planar_SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  47 */ {1, 13, 0, {VU(VU_Planar_SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  48 */ {12, 1, 0, {VU(VU_SemiPlanar_Planar), VU(VU_SemiPlanar_Planar_Deint), VU(VU_SemiPlanar_Planar_OneFourth), NONE, NONE, NONE}},
    /*  49 */ {13, 1, 0, {VU(VU_SemiPlanar_Planar), VU(VU_SemiPlanar_Planar_Deint), VU(VU_SemiPlanar_Planar_OneFourth), NONE, NONE, NONE}},
    /*  50 */ {12, 16, 2, {VU(VU_420SemiPlanarUV_422YUYV), NONE, NONE, NONE, NONE, NONE}},
    /*  51 */ {13, 16, 0, {VU(VU_420SemiPlanarVU_422YUYV), NONE, NONE, NONE, NONE, NONE}},
    /*  52 */ {12, 4, 2, {VU(VU_420SemiPlanarUV_422UYVY), NONE, NONE, NONE, NONE, NONE}},
    /*  53 */ {12, 4, 0, {NONE, VU(VU_420SemiPlanarUV_422UYVY_Deint), VU(VU_420SemiPlanarUV_422UYVY_OneFourth), NONE, NONE, NONE}},
    /*  54 */ {13, 4, 0, {VU(VU_420SemiPlanarVU_422UYVY), VU(VU_420SemiPlanarVU_422UYVY_Deint), VU(VU_420SemiPlanarVU_422UYVY_OneFourth), NONE, NONE, NONE}},
    /*  55 */ {12, 6, 0, {VU(VU_420SemiPlanarUV_ARGB), VU(VU_420SemiPlanarUV_ARGB_Deint), VU(VU_420SemiPlanarUV_ARGB_OneFourth), NONE, NONE, NONE}},
    /*  56 */ {12, 7, 2, {VU(VU_420SemiPlanarUV_BGRA), NONE, NONE, NONE, NONE, NONE}},
    /*  57 */ {12, 7, 0, {NONE, VU(VU_420SemiPlanarUV_BGRA_Deint), VU(VU_420SemiPlanarUV_BGRA_OneFourth), NONE, NONE, NONE}},
    /*  58 */ {12, 8, 0, {VU(VU_420SemiPlanarUV_RGBA), VU(VU_420SemiPlanarUV_RGBA_Deint), VU(VU_420SemiPlanarUV_RGBA_OneFourth), NONE, NONE, NONE}},
    /*  59 */ {13, 6, 0, {VU(VU_420SemiPlanarVU_ARGB), VU(VU_420SemiPlanarVU_ARGB_Deint), VU(VU_420SemiPlanarVU_ARGB_OneFourth), NONE, NONE, NONE}},
    /*  60 */ {13, 7, 0, {VU(VU_420SemiPlanarVU_BGRA), VU(VU_420SemiPlanarVU_BGRA_Deint), VU(VU_420SemiPlanarVU_BGRA_OneFourth), NONE, NONE, NONE}},
    /*  61 */ {13, 8, 0, {VU(VU_420SemiPlanarVU_RGBA), VU(VU_420SemiPlanarVU_RGBA_Deint), VU(VU_420SemiPlanarVU_RGBA_OneFourth), NONE, NONE, NONE}},
    /*  62 */ {14, 1, 0, {VU(VU_420SemiPlanarUVTiled64x32Swizzled_420Planar), VU(VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace), VU(VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_OneFourth), NONE, NONE, NONE}},
    /*  63 */ {4, 15, 0, {VU(VU_422UYVY_420SemiPlanarUVTiled64x16), NONE, NONE, NONE, NONE, NONE}},
    /*  64 */ {16, 15, 0, {VU(VU_422YUYV_420SemiPlanarUVTiled64x16), NONE, NONE, NONE, NONE, NONE}},
    /*  65 */ {1, 15, 0, {VU(VU_420Planar_420SemiPlanarUVTiled64x16), NONE, NONE, NONE, NONE, NONE}},
    /*  66 */ {12, 15, 0, {VU(VU_Planar_Tiled64x16), NONE, NONE, NONE, NONE, NONE}},
    /*  67 */ {6, 15, 0, {VU(VU_ARGB_420SemiPlanarUVTiled64x16), NONE, NONE, NONE, NONE, NONE}},
    /*  68 */ {7, 15, 0, {VU(VU_BGRA_420SemiPlanarUVTiled64x16), NONE, NONE, NONE, NONE, NONE}},
    /*  69 */ {8, 15, 0, {VU(VU_RGBA_420SemiPlanarUVTiled64x16), NONE, NONE, NONE, NONE, NONE}},
    /*  70 */ {6, 12, 0, {VU(VU_ARGB_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  71 */ {7, 12, 0, {VU(VU_BGRA_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  72 */ {8, 12, 0, {VU(VU_RGBA_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  73 */ {6, 13, 0, {VU(VU_ARGB_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  74 */ {7, 13, 0, {VU(VU_BGRA_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  75 */ {8, 13, 0, {VU(VU_RGBA_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /*  76 */ {6, 1, 0, {VU(VU_ARGB_420Planar), NONE, NONE, NONE, NONE, NONE}},
    /*  77 */ {7, 1, 0, {VU(VU_BGRA_420Planar), NONE, NONE, NONE, NONE, NONE}},
    /*  78 */ {8, 1, 0, {VU(VU_RGBA_420Planar), NONE, NONE, NONE, NONE, NONE}},
    /*  79 */ {3, 6, 3, {VU(VU_Matrix_444Planar_Interleaved32), NONE, NONE, NONE, NONE, NONE}},
    /*  80 */ {3, 7, 3, {VU(VU_Matrix_444Planar_Interleaved32), NONE, NONE, NONE, NONE, NONE}},
    /*  81 */ {3, 8, 3, {VU(VU_Matrix_444Planar_Interleaved32), NONE, NONE, NONE, NONE, NONE}},
    /*  82 */ {1, 6, 1, {VU(VU_Matrix_420Planar_Interleaved32), NONE, VU(VU_Matrix_420Planar_Interleaved32_OneFourth), NONE, NONE, NONE}},
    /*  83 */ {1, 7, 1, {VU(VU_Matrix_420Planar_Interleaved32), NONE, VU(VU_Matrix_420Planar_Interleaved32_OneFourth), NONE, NONE, NONE}},
    /*  84 */ {1, 8, 1, {VU(VU_Matrix_420Planar_Interleaved32), NONE, VU(VU_Matrix_420Planar_Interleaved32_OneFourth), NONE, NONE, NONE}},
    /*  85 */ {12, 6, 3, {VU(VU_Matrix_420SemiPlanar_Interleaved32), NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_OneFourth), NONE, NONE, NONE}},
    /*  86 */ {12, 7, 3, {VU(VU_Matrix_420SemiPlanar_Interleaved32), NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_OneFourth), NONE, NONE, NONE}},
    /*  87 */ {12, 8, 3, {VU(VU_Matrix_420SemiPlanar_Interleaved32), NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_OneFourth), NONE, NONE, NONE}},
    /*  88 */ {13, 6, 3, {VU(VU_Matrix_420SemiPlanar_Interleaved32), NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_OneFourth), NONE, NONE, NONE}},
    /*  89 */ {13, 7, 3, {VU(VU_Matrix_420SemiPlanar_Interleaved32), NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_OneFourth), NONE, NONE, NONE}},
    /*  90 */ {13, 8, 3, {VU(VU_Matrix_420SemiPlanar_Interleaved32), NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_OneFourth), NONE, NONE, NONE}},
    /*  91 */ {12, 6, 1, {NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_Deint), NONE, NONE, NONE, NONE}},
    /*  92 */ {12, 7, 1, {NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_Deint), NONE, NONE, NONE, NONE}},
    /*  93 */ {12, 8, 1, {NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_Deint), NONE, NONE, NONE, NONE}},
    /*  94 */ {13, 6, 1, {NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_Deint), NONE, NONE, NONE, NONE}},
    /*  95 */ {13, 7, 1, {NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_Deint), NONE, NONE, NONE, NONE}},
    /*  96 */ {13, 8, 1, {NONE, VU(VU_Matrix_420SemiPlanar_Interleaved32_Deint), NONE, NONE, NONE, NONE}},
    /*  97 */ {6, 3, 1, {VU(VU_Matrix_Interleaved32_444Planar), NONE, NONE, NONE, NONE, NONE}},
    /*  98 */ {7, 3, 1, {VU(VU_Matrix_Interleaved32_444Planar), NONE, NONE, NONE, NONE, NONE}},
    /*  99 */ {8, 3, 1, {VU(VU_Matrix_Interleaved32_444Planar), NONE, NONE, NONE, NONE, NONE}},
    /* 100 */ {6, 1, 1, {VU(VU_Matrix_Interleaved32_420Planar), NONE, NONE, NONE, NONE, NONE}},
    /* 101 */ {7, 1, 1, {VU(VU_Matrix_Interleaved32_420Planar), NONE, NONE, NONE, NONE, NONE}},
    /* 102 */ {8, 1, 1, {VU(VU_Matrix_Interleaved32_420Planar), NONE, NONE, NONE, NONE, NONE}},
    /* 103 */ {6, 12, 1, {VU(VU_Matrix_Interleaved32_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /* 104 */ {7, 12, 1, {VU(VU_Matrix_Interleaved32_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /* 105 */ {8, 12, 1, {VU(VU_Matrix_Interleaved32_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /* 106 */ {6, 13, 1, {VU(VU_Matrix_Interleaved32_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /* 107 */ {7, 13, 1, {VU(VU_Matrix_Interleaved32_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /* 108 */ {8, 13, 1, {VU(VU_Matrix_Interleaved32_420SemiPlanar), NONE, NONE, NONE, NONE, NONE}},
    /* 109 */ {6, 7, 1, {VU(VU_Matrix_Interleaved32_Interleaved32), NONE, NONE, NONE, NONE, NONE}},
    /* 110 */ {6, 8, 1, {VU(VU_Matrix_Interleaved32_Interleaved32), NONE, NONE, NONE, NONE, NONE}},
    /* 111 */ {7, 6, 1, {VU(VU_Matrix_Interleaved32_Interleaved32), NONE, NONE, NONE, NONE, NONE}},
    /* 112 */ {7, 8, 1, {VU(VU_Matrix_Interleaved32_Interleaved32), NONE, NONE, NONE, NONE, NONE}},
    /* 113 */ {8, 6, 1, {VU(VU_Matrix_Interleaved32_Interleaved32), NONE, NONE, NONE, NONE, NONE}},
    /* 114 */ {8, 7, 1, {VU(VU_Matrix_Interleaved32_Interleaved32), NONE, NONE, NONE, NONE, NONE}},
    /* 115 */ {6, 15, 1, {VU(VU_Matrix_Interleaved32_420SemiPlanarTiled64x16), NONE, NONE, NONE, NONE, NONE}},
    /* 116 */ {7, 15, 1, {VU(VU_Matrix_Interleaved32_420SemiPlanarTiled64x16), NONE, NONE, NONE, NONE, NONE}},
    /* 117 */ {8, 15, 1, {VU(VU_Matrix_Interleaved32_420SemiPlanarTiled64x16), NONE, NONE, NONE, NONE, NONE}},
};

// These sets have no format ids, so a user must pick one by position, and the order must not
// change without changing that choice. The first four follow the order of table columns 1 to 4,
// shifted down by one: mode 17 has column 1 there and position 0 here. Then come the plain
// identity, resampling and rotation, the last two in units of their own. No table row has equal
// input and output formats. The size constant must match the seven sets: a smaller one fails to
// compile, a larger one silently adds empty sets at the end.
const QVBasicConverterSet QVBasicConverterFallbackSets[kQVFallbackSetCount] = {
    VU(VU_Identity8_Deint),
    SCALAR(Scalar_Identity8_OneFourth),
    SCALAR(Scalar_Identity8_HalfHeight),
    SCALAR(Scalar_Identity8_HalfWidth),
    SCALAR(Scalar_Identity),
    QV_SET(QVCONVERTER_RESAMPLE, kQVRequiresUnitTag, VU_Identity8_Resample),
    QV_SET(QVCONVERTER_ROTATE, kQVRequiresUnitTag, VU_Identity8_Rotate),
};
