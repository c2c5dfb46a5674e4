/*
 * Wraps a bit writer that gets the sequence and picture headers on construction and then takes
 * slices and their macroblocks in stream order.
 */
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"

CMpeg2TestStream::CMpeg2TestStream(const MpegSyntheticSequence& sequence, const MpegSyntheticPicture& picture)
    : mWriter(sequence)
{
    mWriter.SequenceHeader();
    mWriter.PictureHeader(picture);
}

void CMpeg2TestStream::Slice(int verticalPosition, int quantiserScaleCode)
{
    // With 93 bits written, the slice starts at bit 96.
    mSliceStart = (mWriter.BitCount() + 7) & ~size_t(7);  // start codes begin at a byte
    mWriter.SliceHeader(verticalPosition, quantiserScaleCode);
}

std::vector<uint8_t> CMpeg2TestStream::Bytes() const
{
    // The end code goes on a copy, so slices can still be added and Bytes called again.
    CMpegSyntheticStreamWriter ended = mWriter;
    ended.SequenceEnd();
    return ended.Bytes();
}

MpegSyntheticMacroblock CMpeg2TestStream::Intra(int increment, int dcDifferential) const
{
    MpegSyntheticMacroblock mb;
    mb.increment = increment;
    mb.type = kMpegMbIntra;
    mb.blocks.resize(size_t(BlockCount()));
    mb.blocks[0].dcDifferential = dcDifferential;
    return mb;
}
