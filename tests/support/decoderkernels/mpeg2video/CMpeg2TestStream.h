#pragma once

#include "tests/support/decoderkernels/mpegvideohost/CMpegSyntheticStreamWriter.h"

#include <cstdint>
#include <vector>

// A synthetic stream for the slice kernel tests: a sequence header and one
// picture, then slices written macroblock by macroblock, with the bit
// positions the tests check counted from the current slice's start code
// (where the host's slice copies begin).
class CMpeg2TestStream {
public:
    CMpeg2TestStream(const MpegSyntheticSequence& sequence, const MpegSyntheticPicture& picture);

    void Picture(const MpegSyntheticPicture& picture) { mWriter.PictureHeader(picture); }
    void Slice(int verticalPosition, int quantiserScaleCode);
    void Macroblock(const MpegSyntheticMacroblock& macroblock) { mWriter.Macroblock(macroblock); }
    void Bits(uint32_t value, int count) { mWriter.Bits(value, count); }
    void Invalid(MpegSyntheticInvalidCode code) { mWriter.InvalidCode(code); }

    // Bits from the current slice's start code to here.
    int32_t SliceBits() const { return int32_t(mWriter.BitCount() - mSliceStart); }
    // The stream with its sequence end code.
    std::vector<uint8_t> Bytes() const;
    int BlockCount() const { return mWriter.BlockCount(); }

    // An intra macroblock: every block DC only, the first with dcDifferential, the others 0.
    MpegSyntheticMacroblock Intra(int increment, int dcDifferential = 0) const;

private:
    CMpegSyntheticStreamWriter mWriter;
    size_t mSliceStart = 0;
};
