/*
 * Writes a small MPEG-1 stream whose macroblock choices come from a seeded random engine. Make
 * emits the headers and then the pictures of a fixed group; Picture decides macroblock by
 * macroblock between intra, skipped and predicted, and hands the result to the writer. The DC
 * predictors and the previous-intra flag are kept in step with what a decoder would hold at the
 * same point, since intra blocks are coded as differences.
 */
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1RandomStream.h"

namespace {

// 112x80 samples; an intra ring leaves 5x3 macroblocks inside it.
constexpr int kMbWidth = 7, kMbHeight = 5;

}  // namespace

CQVMpeg1RandomStream::CQVMpeg1RandomStream(const QVMpeg1RandomStreamCase& c, uint32_t seed)
    : mCase(c), mRandom(seed), mWriter(Sequence())
{
}

MpegSyntheticSequence CQVMpeg1RandomStream::Sequence()
{
    MpegSyntheticSequence s;
    s.mpeg1 = true;
    s.width = 16 * kMbWidth;
    s.height = 16 * kMbHeight;
    return s;
}

std::vector<uint8_t> CQVMpeg1RandomStream::Make()
{
    mWriter.SequenceHeader();
    mWriter.GopHeader(true);
    for (const MpegSyntheticCodedPicture& p : kMpegSyntheticIpbGroup)
        Picture(p.type, p.temporalReference);
    mWriter.SequenceEnd();
    return mWriter.Bytes();
}

// Both bounds are included. The standard fixes the engine's output but not the distribution's
// mapping, so a seed may give another stream with another standard library.
int CQVMpeg1RandomStream::Pick(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(mRandom);
}

MpegSyntheticMacroblock CQVMpeg1RandomStream::Intra(int increment)
{
    MpegSyntheticMacroblock mb;
    mb.increment = increment;
    mb.type = kMpegMbIntra;
    for (int k = 0; k < 6; ++k) {
        // Blocks 0 to 3 share the luma predictor, while 4 and 5 use predictors 1 and 2.
        const int component = k < 4 ? 0 : k - 3;
        const int value = Pick(24, 231);
        MpegSyntheticBlock b;
        // From a predictor of 128, values 100 and 140 are coded as -28 and +40.
        b.dcDifferential = value - mPredictor[component];
        mPredictor[component] = value;
        mb.blocks.push_back(b);
    }
    mPreviousIntra = true;
    return mb;
}

void CQVMpeg1RandomStream::ResetDc()
{
    mPredictor[0] = mPredictor[1] = mPredictor[2] = 128;
}

void CQVMpeg1RandomStream::Picture(MpegPictureCodingType type, int temporalReference)
{
    MpegSyntheticPicture p;
    p.type = type;
    p.temporalReference = temporalReference;
    p.fullPelForwardVector = mCase.fullPel; p.fullPelBackwardVector = false;
    p.forwardFCode = p.backwardFCode = mCase.fCode;
    mWriter.PictureHeader(p);
    for (int row = 0; row < kMbHeight; ++row) {
        // One slice per row, with rows counted from 1; a slice starts with fresh DC predictors.
        mWriter.SliceHeader(row + 1, 15);
        ResetDc();
        mPreviousIntra = false;
        int pendingSkip = 0;
        for (int column = 0; column < kMbWidth; ++column) {
            const bool ring = row == 0 || row == kMbHeight - 1 || column == 0 || column == kMbWidth - 1;
            // Column 0 is intra in all pictures, so a slice never opens with a skipped macroblock.
            const bool intra = type == MpegPictureCodingType::I || (mCase.intraRing && ring) || column == 0 ||
                               Pick(0, 9) == 0;
            if (intra) {
                if (!mPreviousIntra)
                    ResetDc();
                MpegSyntheticMacroblock mb = Intra(1 + pendingSkip);
                mb.stuffing = mCase.stuffing ? Pick(0, 2) : 0;
                pendingSkip = 0;
                mWriter.Macroblock(mb);
                continue;
            }
            // Skipped macroblocks: in P anywhere after the first, in B not right after an intra one.
            const bool maySkip = type == MpegPictureCodingType::P || !mPreviousIntra;
            // The last two columns are not skipped, so a pending run ends in a coded macroblock.
            // With columns 2 and 3 skipped, column 4 gets increment 3.
            if (maySkip && column < kMbWidth - 2 && Pick(0, 3) == 0) {
                // A skipped macroblock resets the DC predictors as a non-intra one does.
                ++pendingSkip;
                mPreviousIntra = false;
                ResetDc();
                continue;
            }
            MpegSyntheticMacroblock mb;
            mb.increment = 1 + pendingSkip;
            mb.stuffing = mCase.stuffing ? Pick(0, 2) : 0;
            pendingSkip = 0;
            const bool coded = mCase.residuals && Pick(0, 2) == 0;
            if (type == MpegPictureCodingType::P) {
                // Without motion compensation only when coded: that type has no uncoded form.
                mb.type = coded && Pick(0, 3) == 0 ? uint8_t(kMpegMbPattern) : uint8_t(kMpegMbForward);
            } else {
                // 1 is forward, 2 backward and 3 both; 0 is left out because a predicted
                // macroblock needs a direction.
                const int directions = Pick(1, 3);
                mb.type = uint8_t((directions & 1 ? kMpegMbForward : 0) | (directions & 2 ? kMpegMbBackward : 0));
            }
            if (coded) {
                mb.type = uint8_t(mb.type | kMpegMbPattern);
                // Zero is excluded, as the pattern flag promises at least one coded block. The
                // highest bit is block 0: 33 = 32 + 1 codes blocks 0 and 5.
                mb.codedBlockPattern = Pick(1, 63);
                for (int k = 0; k < 6; ++k)
                    if (mb.codedBlockPattern & (32 >> k)) {
                        MpegSyntheticBlock b;
                        // 128..135 at quantiser 15 and weight 16: 1927..2039, inside the
                        // range where a decoder that does not saturate agrees.
                        b.coefficients.push_back({0, Pick(0, 1) ? Pick(128, 135) : -Pick(128, 135)});
                        mb.blocks.push_back(b);
                    }
            }
            // Drawn for every vector whatever the type, so the number of draws here does not
            // depend on it.
            for (auto& direction : mb.vectors)
                for (auto& v : direction) {
                    v.delta[0] = Pick(-mCase.reach, mCase.reach);
                    v.delta[1] = Pick(-mCase.reach, mCase.reach);
                }
            mWriter.Macroblock(mb);
            mPreviousIntra = false;
            ResetDc();
        }
    }
}
