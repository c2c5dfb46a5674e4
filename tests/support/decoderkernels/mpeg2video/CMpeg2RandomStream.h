#pragma once

#include "tests/support/decoderkernels/mpegvideohost/CMpegSyntheticStreamWriter.h"

#include <cstdint>
#include <random>
#include <vector>

// What a random P/B stream is made of.
struct Mpeg2RandomStreamCase {
    const char* name;
    int chromaFormat;  // 1 4:2:0, 2 4:2:2, 3 4:4:4
    bool fieldPictures;
    bool concealment;
};

// A writer-made stream whose every sample is prediction arithmetic: I P B P B
// pictures (frames, or pairs of top and bottom fields), intra blocks DC only,
// predicted macroblocks without residual, with random frame, field, 16x8 and
// dual-prime prediction, small random vectors, field selections and
// dmvectors, and skipped runs. The outer ring of macroblocks of every
// predicted picture is intra, so that vectors stay inside the references.
class CMpeg2RandomStream {
public:
    CMpeg2RandomStream(const Mpeg2RandomStreamCase& c, uint32_t seed);

    static MpegSyntheticSequence Sequence(const Mpeg2RandomStreamCase& c);
    std::vector<uint8_t> Make();

private:
    int Pick(int lo, int hi);
    int BlockCount() const;
    MpegSyntheticMacroblock Intra(int increment, bool frame);
    void ResetDc();
    void Vector(MpegSyntheticVector& v, bool dualPrime);
    void Picture(MpegPictureCodingType type, int temporalReference, int structure);

    Mpeg2RandomStreamCase mCase;
    std::mt19937 mRandom;
    CMpegSyntheticStreamWriter mWriter;
    int mPredictor[3] = {128, 128, 128};
    bool mPreviousIntra = false;
};
