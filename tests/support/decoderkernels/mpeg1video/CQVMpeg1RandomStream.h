#pragma once

#include "tests/support/decoderkernels/mpegvideohost/CMpegSyntheticStreamWriter.h"

#include <cstdint>
#include <random>
#include <vector>

// What a random MPEG-1 P/B stream is made of.
struct QVMpeg1RandomStreamCase {
    const char* name;
    bool fullPel;       // full_pel_forward_vector and full_pel_backward_vector
    int fCode;          // forward_f_code and backward_f_code, 1..7
    int reach;          // largest magnitude of a coded vector difference
    bool intraRing;     // the outer ring of macroblocks of every predicted picture is intra
    bool residuals;     // coded blocks of one escaped DC level (long escapes included)
    bool stuffing;      // macroblock_stuffing before some macroblocks
};

// A writer-made MPEG-1 stream, I P B P B in coding order (frame pictures,
// 4:2:0, 112x80): intra blocks DC only, predicted macroblocks of random
// types (forward, backward, both; with or without coded blocks; P
// macroblocks coded without motion compensation), random vector
// differences, skipped runs in P and B (never right after an intra one in
// B), stuffing before macroblocks. Coded non-intra blocks hold one DC level
// of magnitude 128 to 135 at quantiser 15 (the long escape; about +-241 after
// the inverse DCT), which saturates every sample of a prediction of intra DCs
// 24 to 231, so that with the intra ring and small vectors every sample is
// exact prediction arithmetic or saturation.
class CQVMpeg1RandomStream {
public:
    CQVMpeg1RandomStream(const QVMpeg1RandomStreamCase& c, uint32_t seed);

    static MpegSyntheticSequence Sequence();
    std::vector<uint8_t> Make();

private:
    int Pick(int lo, int hi);
    MpegSyntheticMacroblock Intra(int increment);
    void ResetDc();
    void Picture(MpegPictureCodingType type, int temporalReference);

    QVMpeg1RandomStreamCase mCase;
    std::mt19937 mRandom;
    CMpegSyntheticStreamWriter mWriter;
    int mPredictor[3] = {128, 128, 128};
    bool mPreviousIntra = false;
};
