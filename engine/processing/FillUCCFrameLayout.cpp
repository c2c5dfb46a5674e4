/*
 * Works out the strides, offsets, plane heights and total size of an uncompressed picture from its
 * dimensions and FourCC. The record is cleared first and filled only after the table lookup and
 * the size checks have passed, so a width of 0 tells the caller that the request was refused. The
 * layout group of the table row then picks one formula, and offsets count from the start of the
 * picture.
 */
#include "engine/processing/FillUCCFrameLayout.h"

#include "engine/processing/UCCFourCCTable.h"

#include <cstring>

namespace {

// The division drops the remainder: 1080 gives 1095 / 16 = 68 and so 1088, while a multiple of 16
// stays as it is.
constexpr uint32_t RoundUp16(uint32_t value)
{
    return (value + 15) / 16 * 16;
}

// Writes all three entries whatever the count is, so a format with fewer planes passes 0 as stride
// and offset of the rest.
void SetPlanes(UCCFrameLayout* l, uint32_t count, const uint32_t (&strides)[3], const uint32_t (&offsets)[3],
               const uint32_t (&heights)[3], uint32_t total)
{
    l->planeCount = count;
    for (int p = 0; p < 3; ++p) {
        l->stride[p] = strides[p];
        l->offset[p] = offsets[p];
        l->planeHeight[p] = heights[p];
    }
    l->totalSize = total;
}

// All components share one plane, so the size is stride times height: 1920 by 1080 at 4 bytes per
// pixel has a stride of 7680 and 8294400 bytes.
void FillPacked(UCCFrameLayout* l, uint32_t stride, uint32_t h)
{
    SetPlanes(l, 1, {stride, 0, 0}, {0, 0, 0}, {h, 0, 0}, stride * h);
}

} // namespace

void FillUCCFrameLayout(UCCFrameLayout* layout, uint32_t w, uint32_t h, uint32_t fourCC)
{
    if (!layout)
        return;
    std::memset(layout, 0, sizeof(*layout));
    if (w == 0 || h == 0)
        return;
    const UCCFourCCTableRow* row = UCCFindFourCC(fourCC);
    if (row) {
        // The chroma heights below come from integer divisions of h, so a height that does not
        // divide evenly is refused rather than rounded down.
        const int32_t sampling = row->samplingClass;
        if ((h % 2 != 0 && (sampling == kUCCSamplingEvenHeight420 || sampling == kUCCSamplingEvenHeight410))
            || (h % 4 != 0 && sampling == kUCCSamplingHeightBy4))
            return;
    }
    // This format needs just an even width, as its stride formula pads the row to whole blocks.
    // The others need a row with a granularity above 0, and testing that first also keeps the
    // modulo from dividing by zero.
    if (fourCC == UCCFourCC('v', '2', '1', '0')) {
        if (w % 2 != 0)
            return;
    } else if (!row || row->widthGranularity == 0 || w % static_cast<uint32_t>(row->widthGranularity) != 0) {
        return;
    }

    layout->width = w;
    layout->height = h;
    layout->fourCC = fourCC;
    layout->planeCount = 1;
    layout->planeHeight[0] = h;
    switch (row->layout) {
    case UCCLayoutGroup::Packed1x: FillPacked(layout, w, h); break;
    case UCCLayoutGroup::Packed2x: FillPacked(layout, 2 * w, h); break;
    case UCCLayoutGroup::Packed3x: FillPacked(layout, 3 * w, h); break;
    case UCCLayoutGroup::Packed4x: FillPacked(layout, 4 * w, h); break;
    case UCCLayoutGroup::Packed6x: FillPacked(layout, 6 * w, h); break;
    case UCCLayoutGroup::Packed8x: FillPacked(layout, 8 * w, h); break;
    case UCCLayoutGroup::Packed16x: FillPacked(layout, 16 * w, h); break;
    // Eight pixels take 12 bytes and a started group counts in full: a width of 20 gives 3 groups
    // and 36 bytes.
    case UCCLayoutGroup::Y41P: FillPacked(layout, 12 * ((w + 7) / 8), h); break;
    // 48 pixels take 128 bytes, and the row is rounded up to a multiple of 128: a width of 1280
    // gives 3413, padded to 3456.
    case UCCLayoutGroup::V210: FillPacked(layout, (w * 128 / 48 + 127) / 128 * 128, h); break;
    // A full plane and a half-height plane of the same stride: for 1920 by 1080 the second starts
    // at 2073600 and the total is 3110400.
    case UCCLayoutGroup::NV12: SetPlanes(layout, 2, {w, w, 0}, {0, w * h, 0}, {h, h / 2, h / 2}, 3 * w * h / 2); break;
    // The same arrangement with two bytes per sample, so strides, offset and total double.
    case UCCLayoutGroup::P010: SetPlanes(layout, 2, {2 * w, 2 * w, 0}, {0, 2 * w * h, 0}, {h, h / 2, 0}, 3 * w * h); break;
    case UCCLayoutGroup::P210: SetPlanes(layout, 2, {2 * w, 2 * w, 0}, {0, 2 * w * h, 0}, {h, h, 0}, 4 * w * h); break;
    case UCCLayoutGroup::NV24: SetPlanes(layout, 2, {w, 2 * w, 0}, {0, w * h, 0}, {h, h, h}, 3 * w * h); break;
    // For 1920 by 1080 each chroma plane has 960 * 540 = 518400 bytes, which puts the planes at 0,
    // 2073600 and 2592000.
    case UCCLayoutGroup::I420:
        SetPlanes(layout, 3, {w, w / 2, w / 2}, {0, w * h, w * h + (w / 2) * (h / 2)}, {h, h / 2, h / 2},
                  w * h + 2 * (w / 2) * (h / 2));
        break;
    case UCCLayoutGroup::I422:
        SetPlanes(layout, 3, {w, w / 2, w / 2}, {0, w * h, w * h + (w / 2) * h}, {h, h, h}, w * h + 2 * (w / 2) * h);
        break;
    case UCCLayoutGroup::I444: SetPlanes(layout, 3, {w, w, w}, {0, w * h, 2 * w * h}, {h, h, h}, 3 * w * h); break;
    case UCCLayoutGroup::W0:
        SetPlanes(layout, 3, {2 * w, w, w}, {0, 2 * w * h, 2 * w * h + w * (h / 2)}, {h, h / 2, h / 2}, 3 * w * h);
        break;
    case UCCLayoutGroup::W2: SetPlanes(layout, 3, {2 * w, w, w}, {0, 2 * w * h, 3 * w * h}, {h, h, h}, 4 * w * h); break;
    case UCCLayoutGroup::W4:
        SetPlanes(layout, 3, {2 * w, 2 * w, 2 * w}, {0, 2 * w * h, 4 * w * h}, {h, h, h}, 6 * w * h);
        break;
    // Each chroma plane is a quarter of the luma in both directions, so the two add 2/16 of it,
    // hence the factor 9/8.
    case UCCLayoutGroup::YUV9:
        SetPlanes(layout, 3, {w, w / 4, w / 4}, {0, w * h, w * h + (w / 4) * (h / 4)}, {h, h / 4, h / 4},
                  9 * w * h / 8);
        break;
    // Chroma planes keep the full stride and start on rows that are multiples of 16: for a height
    // of 1080 they start at rows 1088 and 1632, since 1088 + 540 = 1628 is rounded up.
    case UCCLayoutGroup::IMC1: {
        const uint32_t a = RoundUp16(h);
        const uint32_t b = RoundUp16(a + h / 2);
        SetPlanes(layout, 3, {w, w, w}, {0, w * a, w * b}, {h, h / 2, h / 2}, w * b + w * (h / 2));
        break;
    }
    // The chroma planes lie side by side: a row of w bytes holds w / 2 of one and then w / 2 of
    // the other, so their offsets differ by half a row.
    case UCCLayoutGroup::IMC2:
        SetPlanes(layout, 3, {w, w, w}, {0, w * h, w * h + w / 2}, {h, h / 2, h / 2}, 3 * w * h / 2);
        break;
    case UCCLayoutGroup::P410:
        SetPlanes(layout, 3, {w, w / 4, w / 4}, {0, w * h, w * h + (w / 4) * (h / 2)}, {h, h / 2, h / 2},
                  w * h + 2 * (w / 4) * (h / 2));
        break;
    case UCCLayoutGroup::P411:
        SetPlanes(layout, 3, {w, w / 4, w / 4}, {0, w * h, w * h + (w / 4) * h}, {h, h, h}, w * h + 2 * (w / 4) * h);
        break;
    case UCCLayoutGroup::P211:
        SetPlanes(layout, 3, {w / 2, w / 4, w / 4}, {0, (w / 2) * h, (w / 2) * h + (w / 4) * h}, {h, h, h},
                  h * (w / 2 + 2 * (w / 4)));
        break;
    }
}
