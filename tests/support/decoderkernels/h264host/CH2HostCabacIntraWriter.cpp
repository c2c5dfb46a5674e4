/*
 * Codes I_PCM and Intra_16x16 macroblocks of one slice at a time into CABAC bins. StartSlice sets
 * up contexts and a new encoder, Macroblock must then be called in address order, and Finish hands
 * out the bytes and drops the encoder. Context choices depend on the left and upper macroblocks,
 * whose coded properties are kept in mMbs and tagged with the slice number.
 */
#include "tests/support/decoderkernels/h264host/CH2HostCabacIntraWriter.h"

#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// ctxBlockCatOffset of Table 9-40 for coded_block_flag, the significance
// map and coeff_abs_level_minus1; categories 0 (luma DC) and 3 (chroma DC).
int CbfOffset(int cat) { return cat == 0 ? 0 : 12; }
int SigOffset(int cat) { return cat == 0 ? 0 : 44; }
int AbsOffset(int cat) { return cat == 0 ? 0 : 30; }

}  // namespace

CH2HostCabacIntraWriter::CH2HostCabacIntraWriter(int widthInMbs, int heightInMbs)
    : mWidth(widthInMbs), mHeight(heightInMbs), mMbs(size_t(widthInMbs * heightInMbs))
{
    CH2HostCabacTables::FillStateRows(mRows);
}

void CH2HostCabacIntraWriter::StartSlice(std::span<const uint8_t> headerBytes, uint32_t firstMbAddr, int sliceQpY,
                                         bool field)
{
    // The encoder works on mContexts in place, so they are set for the slice before its first bin.
    CH2HostCabacTables::InitContexts(true, 0, sliceQpY, mContexts);
    mEncoder = std::make_unique<CH2HostCabacEncoder>(mRows, mContexts);
    // The header arrives as whole bytes, so the arithmetic data after it starts on a byte
    // boundary.
    for (uint8_t byte : headerBytes)
        mEncoder->PutBits(byte, 8);
    mAddr = firstMbAddr;
    mField = field;
    mPrevQpDelta = false;
    // A new number makes every macroblock of earlier slices unavailable without clearing mMbs.
    ++mSlice;
}

const CH2HostCabacIntraWriter::MbState* CH2HostCabacIntraWriter::Neighbour(int mbX, int mbY) const
{
    if (mbX < 0 || mbY < 0)
        return nullptr;
    const MbState& s = mMbs[size_t(mbY * mWidth + mbX)];
    return s.slice == mSlice ? &s : nullptr;
}

void CH2HostCabacIntraWriter::Macroblock(const H2HostMacroblock& mb, bool lastOfSlice)
{
    if (!mEncoder || int(mAddr) >= mWidth * mHeight)
        throw std::logic_error("no slice, or past the picture");
    if (mb.mbType != 25 && (mb.mbType < 1 || mb.mbType > 8))
        throw std::invalid_argument("the CABAC writer codes I_PCM and Intra_16x16 without AC blocks only");
    CH2HostCabacEncoder& e = *mEncoder;
    const int mbX = int(mAddr) % mWidth, mbY = int(mAddr) / mWidth;
    const MbState* a = Neighbour(mbX - 1, mbY);
    const MbState* b = Neighbour(mbX, mbY - 1);
    MbState& own = mMbs[size_t(mAddr)];
    // Drops what an earlier slice left at this address; fields not set below keep their defaults
    // for later neighbours.
    own = MbState{};
    own.slice = mSlice;

    // mb_type bin 0: neighbours that are available and not I_NxN (the
    // writer makes no I_NxN).
    e.EncodeDecision(3 + (a ? 1 : 0) + (b ? 1 : 0), 1);
    if (mb.mbType == 25) {
        // The terminate bin flushes the engine, so the samples can follow as raw aligned bytes;
        // Restart then begins a new interval while the contexts carry on.
        e.EncodeTerminate(1);
        e.AlignWithZeros();
        for (uint8_t sample : mb.pcm)
            e.PutBits(sample, 8);
        e.Restart();
        own.pcm = true;
        mPrevQpDelta = false;
    } else {
        e.EncodeTerminate(0);
        // Type 7 gives chroma 1 and predMode 2. As types above 8 are refused, chroma is 0 or 1.
        const uint32_t chroma = (mb.mbType - 1) / 4, predMode = (mb.mbType - 1) % 4;
        e.EncodeDecision(6, 0);  // no luma AC
        e.EncodeDecision(7, chroma != 0);
        if (chroma != 0)
            e.EncodeDecision(8, chroma == 2);
        e.EncodeDecision(9, predMode >> 1);
        e.EncodeDecision(10, predMode & 1);

        // intra_chroma_pred_mode, truncated unary with cMax 3.
        const uint32_t mode = mb.intraChromaPredMode;
        if (mode > 3)
            throw std::invalid_argument("intra_chroma_pred_mode above 3");
        auto chromaCond = [](const MbState* n) { return n && !n->pcm && n->chromaModeNonZero ? 1 : 0; };
        e.EncodeDecision(64 + chromaCond(a) + chromaCond(b), mode != 0);
        if (mode != 0) {
            e.EncodeDecision(67, mode > 1);
            if (mode > 1)
                e.EncodeDecision(67, mode > 2);
        }
        own.chromaModeNonZero = mode != 0;
        own.cbpChroma = chroma;

        // mb_qp_delta, unary of its mapped value.
        const int32_t delta = mb.mbQpDelta;
        if (delta < -26 || delta > 25)
            throw std::invalid_argument("mb_qp_delta outside -26..25");
        // Positive values map to odd numbers, others to even: 3 becomes 5, -3 becomes 6, 0 stays
        // 0. The loop then codes k ones and a closing zero. The first bin's context looks at the
        // macroblock coded just before, not at a or b.
        const uint32_t k = delta > 0 ? uint32_t(2 * delta - 1) : uint32_t(-2 * delta);
        for (uint32_t i = 0; i <= k; ++i)
            e.EncodeDecision(i == 0 ? 60 + (mPrevQpDelta ? 1 : 0) : i == 1 ? 62 : 63, i < k);
        mPrevQpDelta = delta != 0;

        // Luma DC: an unavailable or I_PCM neighbour counts as coded.
        auto lumaCond = [](const MbState* n) { return !n || n->pcm || n->lumaDcCoded ? 1 : 0; };
        const bool lumaCoded = std::any_of(std::begin(mb.lumaDc), std::end(mb.lumaDc), [](int16_t v) { return v; });
        e.EncodeDecision(85 + CbfOffset(0) + lumaCond(a) + 2 * lumaCond(b), lumaCoded);
        if (lumaCoded)
            WriteBlock(0, mb.lumaDc);
        own.lumaDcCoded = lumaCoded;
        if (chroma != 0)
            for (int c = 0; c < 2; ++c) {
                auto cond = [c](const MbState* n) {
                    if (!n || n->pcm)
                        return 1;
                    // An available neighbour without chroma counts as not coded, unlike an
                    // unavailable one.
                    return n->cbpChroma != 0 && n->chromaDcCoded[c] ? 1 : 0;
                };
                const bool coded =
                    std::any_of(std::begin(mb.chromaDc[c]), std::end(mb.chromaDc[c]), [](int16_t v) { return v; });
                e.EncodeDecision(85 + CbfOffset(3) + cond(a) + 2 * cond(b), coded);
                if (coded)
                    WriteBlock(3, mb.chromaDc[c]);
                own.chromaDcCoded[c] = coded;
            }
    }
    // Follows I_PCM macroblocks as well; a 1 flushes the engine and writes the slice's stop bit.
    e.EncodeTerminate(lastOfSlice ? 1 : 0);
    ++mAddr;
}

// Codes the significance map forwards, then the levels backwards. At least one level must be
// nonzero, or the search for lastPos runs below index 0; callers make sure by coding the coded
// flag first.
void CH2HostCabacIntraWriter::WriteBlock(int cat, std::span<const int16_t> levels)
{
    CH2HostCabacEncoder& e = *mEncoder;
    const int n = int(levels.size());
    int lastPos = n - 1;
    while (levels[size_t(lastPos)] == 0)
        --lastPos;
    const int sigBase = (mField ? 277 : 105) + SigOffset(cat), lastBase = (mField ? 338 : 166) + SigOffset(cat);
    // The final position gets no flag: if no earlier level was marked last, a decoder infers that
    // it is nonzero.
    for (int i = 0; i < n - 1; ++i) {
        const int inc = cat == 3 ? std::min(i, 2) : i;
        e.EncodeDecision(sigBase + inc, levels[size_t(i)] != 0);
        if (levels[size_t(i)] != 0) {
            e.EncodeDecision(lastBase + inc, i == lastPos);
            if (i == lastPos)
                break;
        }
    }
    const int base = 227 + AbsOffset(cat), cap = cat == 3 ? 3 : 4;
    int eq1 = 0, gt1 = 0;
    // Contexts depend on how many levels of magnitude one and above one were already coded, so the
    // backward order must match the decoder's.
    for (int i = lastPos; i >= 0; --i) {
        const int level = levels[size_t(i)];
        if (level == 0)
            continue;
        const uint32_t absMinus1 = uint32_t(std::abs(level) - 1);
        const uint32_t prefix = std::min(absMinus1, 14u);
        // Magnitude 1 gives the single bin 0, magnitude 3 gives 1 1 0. From 15 on there are
        // fourteen ones and no closing zero, and the suffix follows.
        for (uint32_t bin = 0; bin < std::min(prefix + 1, 14u); ++bin) {
            const int ctx = bin == 0 ? base + (gt1 ? 0 : std::min(4, 1 + eq1)) : base + 5 + std::min(gt1, cap);
            e.EncodeDecision(ctx, bin < prefix);
        }
        if (absMinus1 >= 14) {
            // Exp-Golomb suffix of order 0 in bypass bins.
            uint32_t v = absMinus1 - 14;
            int k = 0;
            // Magnitude 20 leaves v = 5: two ones take off 1 and 2, leaving v = 2 and k = 2, so
            // the bins are 1 1 0 and then 1 0.
            while (v >= (1u << k)) {
                e.EncodeBypass(1);
                v -= 1u << k;
                ++k;
            }
            e.EncodeBypass(0);
            while (k-- > 0)
                e.EncodeBypass((v >> k) & 1);
        }
        e.EncodeBypass(level < 0);
        if (absMinus1 == 0)
            ++eq1;
        else
            ++gt1;
    }
}

std::vector<uint8_t> CH2HostCabacIntraWriter::Finish()
{
    if (!mEncoder)
        throw std::logic_error("no slice to finish");
    // Pads after the stop bit, which is there only if the last Macroblock call had lastOfSlice
    // set.
    mEncoder->AlignWithZeros();
    std::vector<uint8_t> bytes = mEncoder->Bytes();
    // Without an encoder, Macroblock and Finish throw until the next StartSlice.
    mEncoder.reset();
    return bytes;
}
