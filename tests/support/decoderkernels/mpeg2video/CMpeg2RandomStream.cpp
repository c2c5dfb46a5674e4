/*
 * Builds a small MPEG-2 stream from a case and a seed, written picture by picture through one
 * writer. Make walks the picture group, and Picture lays out one slice per macroblock row,
 * choosing intra, skipped or predicted macroblocks at random. The DC predictors and the
 * previous-intra flag follow what a decoder keeps while parsing a slice, so they must change in
 * step with the macroblocks written. The order of the Pick calls is part of the result: moving or
 * adding one changes the stream a seed gives.
 */
#include "tests/support/decoderkernels/mpeg2video/CMpeg2RandomStream.h"

CMpeg2RandomStream::CMpeg2RandomStream(const Mpeg2RandomStreamCase& c, uint32_t seed)
    : mCase(c), mRandom(seed), mWriter(Sequence(c))
{
}

MpegSyntheticSequence CMpeg2RandomStream::Sequence(const Mpeg2RandomStreamCase& c)
{
    MpegSyntheticSequence s;
    s.width = 112;
    // Gives 8 macroblock rows for field pairs, 4 in each field, and 5 for frames. Picture repeats
    // these heights and the 7 columns as its own constants, so both places must change together.
    s.height = c.fieldPictures ? 128 : 80;
    s.chromaFormat = c.chromaFormat;
    s.progressiveSequence = false;
    return s;
}

std::vector<uint8_t> CMpeg2RandomStream::Make()
{
    mWriter.SequenceHeader();
    mWriter.GopHeader(true);
    for (const MpegSyntheticCodedPicture& p : kMpegSyntheticIpbGroup) {
        if (mCase.fieldPictures) {
            Picture(p.type, p.temporalReference, 1);
            Picture(p.type, p.temporalReference, 2);
        } else {
            Picture(p.type, p.temporalReference, 3);
        }
    }
    mWriter.SequenceEnd();
    return mWriter.Bytes();
}

int CMpeg2RandomStream::Pick(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(mRandom);
}

int CMpeg2RandomStream::BlockCount() const
{
    return mCase.chromaFormat == 1 ? 6 : mCase.chromaFormat == 2 ? 8 : 12;
}

MpegSyntheticMacroblock CMpeg2RandomStream::Intra(int increment, bool frame)
{
    MpegSyntheticMacroblock mb;
    mb.increment = increment;
    mb.type = kMpegMbIntra;
    mb.dctType = frame ? Pick(0, 1) : 0;
    for (int k = 0; k < BlockCount(); ++k) {
        const int component = k < 4 ? 0 : 1 + ((k - 4) & 1);
        const int value = Pick(24, 231);
        MpegSyntheticBlock b;
        // The stream carries differences, and each value becomes the next predictor of its
        // component: after a reset, 200 and then 190 are sent as 72 and -10.
        b.dcDifferential = value - mPredictor[component];
        mPredictor[component] = value;
        mb.blocks.push_back(b);
    }
    mPreviousIntra = true;
    return mb;
}

void CMpeg2RandomStream::ResetDc()
{
    mPredictor[0] = mPredictor[1] = mPredictor[2] = 128;
}

void CMpeg2RandomStream::Vector(MpegSyntheticVector& v, bool dualPrime)
{
    v.fieldSelect = Pick(0, 1);
    const int reach = dualPrime ? 1 : 3;
    v.delta[0] = Pick(-reach, reach);
    v.delta[1] = Pick(-reach, reach);
    v.dmv[0] = Pick(-1, 1);
    v.dmv[1] = Pick(-1, 1);
}

void CMpeg2RandomStream::Picture(MpegPictureCodingType type, int temporalReference, int structure)
{
    MpegSyntheticPicture p;
    p.type = type;
    p.temporalReference = temporalReference;
    p.pictureStructure = structure;
    p.topFieldFirst = true;
    p.framePredFrameDct = false;
    p.concealmentMotionVectors = mCase.concealment;
    if (type != MpegPictureCodingType::I || mCase.concealment)
        p.fCode[0][0] = p.fCode[0][1] = 2;
    if (type == MpegPictureCodingType::B)
        p.fCode[1][0] = p.fCode[1][1] = 3;
    mWriter.PictureHeader(p);
    const bool frame = structure == 3;
    const int mbWidth = 7, rows = (mCase.fieldPictures ? 128 : 80) / 16 / (frame ? 1 : 2);
    const bool dualPrimeAllowed = type == MpegPictureCodingType::P;
    for (int row = 0; row < rows; ++row) {
        mWriter.SliceHeader(row + 1, 4);
        ResetDc();
        mPreviousIntra = false;
        int pendingSkip = 0;
        for (int column = 0; column < mbWidth; ++column) {
            const bool ring = type == MpegPictureCodingType::I || row == 0 || row == rows - 1 || column == 0 ||
                              column == mbWidth - 1;
            if (ring) {
                if (!mPreviousIntra)
                    ResetDc();
                MpegSyntheticMacroblock mb = Intra(1 + pendingSkip, frame);
                pendingSkip = 0;
                mWriter.Macroblock(mb);
                continue;
            }
            // Skipped macroblocks: in P anywhere inside, in B not right after an intra one.
            const bool mayskip = type == MpegPictureCodingType::P || !mPreviousIntra;
            // Column 5 is never skipped, so a run ends in a coded macroblock and pendingSkip is 0
            // again before the last column. In P, skipping columns 1 to 4 gives column 5 an
            // increment of 5.
            if (mayskip && column < mbWidth - 2 && Pick(0, 3) == 0) {
                ++pendingSkip;
                continue;
            }
            MpegSyntheticMacroblock mb;
            mb.increment = 1 + pendingSkip;
            pendingSkip = 0;
            if (type == MpegPictureCodingType::P) {
                mb.type = kMpegMbForward;
                mb.motionType = Pick(1, dualPrimeAllowed ? 3 : 2);
            } else {
                // Bit 0 is forward and bit 1 backward, so 3 predicts from both. Motion type 3 is
                // not drawn below because MPEG-2 has dual prime in P pictures only.
                const int directions = Pick(1, 3);
                mb.type = uint8_t((directions & 1 ? kMpegMbForward : 0) | (directions & 2 ? kMpegMbBackward : 0));
                mb.motionType = Pick(1, 2);
            }
            for (auto& direction : mb.vectors)
                for (auto& v : direction)
                    Vector(v, mb.motionType == 3);
            mWriter.Macroblock(mb);
            mPreviousIntra = false;
            ResetDc();
        }
    }
}
