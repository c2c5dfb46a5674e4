/*
 * Builds the per-macroblock descriptor lists that tell a kernel where each block's rows land. The
 * placements are laid out once for a frame picture with frame DCT, then rewritten for field
 * pictures or field DCT and packed into 16-bit words. Both entry points share one path, which is
 * valid only while the two sets of bit names agree.
 */
#include "tests/support/decoderkernels/mpegvideohost/MpegBlockLists.h"

#include <cstddef>

namespace MpegBlockLists {

static_assert(kQvMpeg1OddLines == kLowerHalf && kQvMpeg1NextGeometry == kChromaStart &&
              kQvMpeg1ChromaPred == kChromaPrediction && kQvMpeg1FieldStep == kFieldRows &&
              kQvMpeg1Right == kRightHalf, "both units place blocks with the same descriptor bits");

namespace {

struct Placement {
    int component;
    int rowOffset;
    bool rightHalf;
    bool fieldRows;
};

uint16_t Descriptor(const Placement& p, bool chromaStart, bool lowerHalf)
{
    // The row offset has bits 3 to 7 to itself: the largest one produced, 17, shifts to 0x88 and
    // stays below kLowerHalf.
    return uint16_t(p.component | (p.rightHalf ? kRightHalf : 0) | (p.rowOffset << kRowOffsetShift) |
                    (lowerHalf ? kLowerHalf : 0) | (chromaStart ? kChromaStart : 0) |
                    (p.component != 0 ? kChromaPrediction : 0) | (p.fieldRows ? kFieldRows : 0));
}

// The frame picture's frame-DCT placements.
int FramePlacements(MpegChromaFormat format, Placement* out)
{
    int n = 0;
    out[n++] = {0, 0, false, false};
    out[n++] = {0, 0, true, false};
    out[n++] = {0, 8, false, false};
    out[n++] = {0, 8, true, false};
    out[n++] = {1, 0, false, false};
    out[n++] = {2, 0, false, false};
    // Append order is bitstream order, Cb before Cr, so these entries must not be regrouped by
    // component.
    if (format != MpegChromaFormat::k420) {
        out[n++] = {1, 8, false, false};
        out[n++] = {2, 8, false, false};
    }
    if (format == MpegChromaFormat::k444) {
        out[n++] = {1, 0, true, false};
        out[n++] = {2, 0, true, false};
        out[n++] = {1, 8, true, false};
        out[n++] = {2, 8, true, false};
    }
    return n;
}

}  // namespace

int BlockCount(MpegChromaFormat format)
{
    return format == MpegChromaFormat::k420 ? 6 : format == MpegChromaFormat::k422 ? 8 : 12;
}

MpegBlockListValues Mpeg2(MpegChromaFormat format, int pictureStructure, uint16_t trailer0, uint16_t trailer1)
{
    MpegBlockListValues values;
    Placement frame[12];
    const int n = FramePlacements(format, frame);
    values.blockCount = n;
    for (int list = 0; list < 2; ++list) {
        for (int k = 0; k < n; ++k) {
            Placement p = frame[k];
            bool lowerHalf = false;
            if (pictureStructure != 3) {
                // Field picture: rows of one field, two frame lines apart; half 1 is the lower eight lines.
                lowerHalf = p.rowOffset == 8;
                // Needs lowerHalf taken first, since the offset changes here. In a bottom field,
                // offset 8 becomes 17, so luma block 2 packs to 0x988.
                p.rowOffset = 2 * p.rowOffset + (pictureStructure == 2 ? 1 : 0);
                p.fieldRows = true;
            } else if (list == 1 && (p.component == 0 || format != MpegChromaFormat::k420)) {
                // Field DCT: the second block of each column pair takes the bottom-field lines.
                p.rowOffset = p.rowOffset == 8 ? 1 : 0;
                p.fieldRows = true;
                // Tests the remapped offset, where 1 means the bottom-field lines. 4:2:0 chroma
                // skips this branch and keeps its frame placement in both lists.
                lowerHalf = p.rowOffset == 1;
            }
            // Four luma blocks come first in each format, so index 4 is the first chroma block.
            values.lists[size_t(list)][size_t(k)] = Descriptor(p, k == 4, lowerHalf);
        }
        values.lists[size_t(list)][size_t(n)] = list == 0 ? trailer0 : trailer1;
    }
    // The copy includes the trailing word, so trailer0 ends both lists of a field picture.
    if (pictureStructure != 3)
        values.lists[1] = values.lists[0];
    return values;
}

MpegBlockListValues QvMpeg1(MpegChromaFormat format, int pictureStructure, uint16_t listWord0, uint16_t listWord1)
{
    return Mpeg2(format, pictureStructure, listWord0, listWord1);
}

}  // namespace MpegBlockLists
