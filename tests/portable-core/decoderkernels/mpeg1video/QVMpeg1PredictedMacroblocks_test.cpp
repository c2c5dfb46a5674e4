// Writer-made P and B slices of a 64x48 MPEG-1 stream through the host into
// the GA kernels, with reference pictures of the test's own: skipped
// macroblocks (frame: the co-located reference; field: zeros), the count of
// skipped addresses, vector arithmetic (wrap, full-pel, half-sample codes of
// luma and chroma), P and B predictor rules, interpolated averaging, range
// tests per direction, and the exits the predicted kinds add (invalid
// motion_code, invalid coded_block_pattern, a skip right after an intra
// macroblock in a B slice).
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each test appends slices of one P or B picture to a prepared stream, decodes it, and checks the
// slice record, the decoded samples or both against a plain model of the prediction. PredictedRun
// writes the pictures that come first; its Decode then swaps the decoded references for two
// Reference objects filled from the test's value functions. Those objects get their strides and
// samples only inside Decode, so value functions and flags must be set before it, and
// ExpectMacroblock and Out can be used only after it. A slice that reaches its end reports
// QVMPEG1_RESULT_START_CODE joined with the address after its last macroblock; an early exit
// reports the bare address at which it stopped.
constexpr int kWidth = 64, kHeight = 48, kMbWidth = 4;
constexpr int kMargin = 64;  // lines of readable margin around each reference plane

// A reference picture of the test's own with samples given by a function, and margins
// above and below each plane, so that no vector of these tests reads outside memory.
class Reference {
public:
    Reference() = default;
    // The margin lines and the bytes between the picture width and the stride are set to 0, so
    // only positions inside the picture carry values of the function. The result of value is cut
    // to 8 bits.
    void Fill(int32_t lumaStride, int32_t chromaStride, const std::function<int(int c, int x, int y)>& value)
    {
        mStride[0] = lumaStride;
        mStride[1] = mStride[2] = chromaStride;
        for (int c = 0; c < 3; ++c) {
            const int height = c == 0 ? kHeight : kHeight / 2;
            const int width = c == 0 ? kWidth : kWidth / 2;
            mPlane[c].assign(size_t(mStride[c]) * size_t(height + 2 * kMargin), 0);
            for (int y = -kMargin; y < height + kMargin; ++y)
                for (int x = 0; x < mStride[c]; ++x)
                    At(c, x, y) = uint8_t(x < width && y >= 0 && y < height ? value(c, x, y) : 0);
        }
    }
    uint8_t& At(int c, int x, int y) { return mPlane[c][size_t(mStride[c]) * size_t(y + kMargin) + size_t(x)]; }
    int Sample(int c, int x, int y) const
    {
        return mPlane[c][size_t(mStride[c]) * size_t(y + kMargin) + size_t(x)];
    }
    // The pointers lead into the vectors, so a Fill that reallocates them makes the installed ones
    // stale. Fill therefore comes first, then Install.
    void Install(const uint8_t** pointers)
    {
        for (int c = 0; c < 3; ++c) {
            pointers[c] = &At(c, 0, 0);
            // Entries 3 to 5 address the second line of each plane, one stride below entries 0 to
            // 2.
            pointers[3 + c] = &At(c, 0, 0) + mStride[c];
        }
    }
    // The half-sample prediction of sample (x, y) of plane c with vector (h, v) in half samples.
    int Predict(int c, int x, int y, int h, int v) const
    {
        // The shift rounds down, so it agrees with the low bit for negative vectors too: h = -3
        // gives column x - 2 with the half bit set, the average of x - 2 and x - 1, which is a
        // shift of -1.5.
        const int ax = x + (h >> 1), ay = y + (v >> 1);
        // All four neighbours are read even for a whole-sample vector, where b, d and e go unused.
        // The read at ay + 1 therefore needs one line more than the block itself, which the lower
        // margin supplies.
        const int a = Sample(c, ax, ay), b = Sample(c, ax + 1, ay), d = Sample(c, ax, ay + 1),
                  e = Sample(c, ax + 1, ay + 1);
        // The low bits of h and v choose the average. The rounding terms send halves upwards:
        // samples 1 and 2 give (1 + 2 + 1) >> 1 = 2.
        if ((h & 1) && (v & 1))
            return (a + b + d + e + 2) >> 2;
        if (h & 1)
            return (a + b + 1) >> 1;
        if (v & 1)
            return (a + d + 1) >> 1;
        return a;
    }

private:
    int32_t mStride[3] = {};
    std::vector<uint8_t> mPlane[3];
};

MpegSyntheticPicture Picture(MpegPictureCodingType type, int temporalReference)
{
    MpegSyntheticPicture p;
    p.type = type;
    p.temporalReference = temporalReference;
    // With r_size 0 there is no residual after motion_code, so a delta in these tests is the
    // motion_code itself and a vector component lies in -16..15.
    p.forwardFCode = 1;  // r_size 0
    p.backwardFCode = 1;
    return p;
}

MpegSyntheticSequence Sequence()
{
    MpegSyntheticSequence s;
    s.mpeg1 = true;
    s.width = kWidth;
    s.height = kHeight;
    return s;
}

void IntraPicture(CMpeg2TestStream& s)
{
    // Three slices of four macroblocks cover the 64x48 picture completely.
    for (int row = 1; row <= kHeight / 16; ++row) {
        s.Slice(row, 4);
        for (int m = 0; m < kMbWidth; ++m)
            s.Macroblock(s.Intra(1));
    }
}

// The four numbers are differences from the current predictors, not vectors: a delta of (2, 1)
// gives the vector (2, 1) only where the predictor is 0. Index 0 of vectors is forward, index 1
// backward.
MpegSyntheticMacroblock Predicted(int increment, uint8_t type, int fh = 0, int fv = 0, int bh = 0, int bv = 0)
{
    MpegSyntheticMacroblock mb;
    mb.increment = increment;
    mb.type = type;
    mb.vectors[0][0].delta[0] = fh;
    mb.vectors[0][0].delta[1] = fv;
    mb.vectors[1][0].delta[0] = bh;
    mb.vectors[1][0].delta[1] = bv;
    return mb;
}

// A stream of an I picture and a P picture (or, with a B picture, I P B), the predicted
// picture's slices written by the caller; its references replaced by the test's own.
struct PredictedRun {
    CMpeg2TestStream stream{Sequence(), Picture(MpegPictureCodingType::I, 0)};
    Reference forward, backward;
    // The two functions depend on position and plane and differ from each other, so a wrong
    // displacement, a swapped direction or a mixed-up plane changes the samples. Both wrap at 256.
    std::function<int(int, int, int)> forwardValue = [](int c, int x, int y) { return (3 * x + 5 * y + 40 * c) & 255; };
    std::function<int(int, int, int)> backwardValue = [](int c, int x, int y) { return (7 * x + 2 * y + 9 * c) & 255; };
    // Applied to the picture parameters in Decode; a bit present in both masks ends up cleared.
    uint32_t extraFlags = 0, clearedFlags = 0;
    std::vector<QVMpeg1SliceRecord> records;
    std::vector<MpegDecodedFrame> frames;
    // The predicted picture has temporal reference 1 in both stream shapes, so it is the second
    // frame in display order even when a B picture is decoded third.
    int predictedFrame = 1;

    explicit PredictedRun(bool bidirectional)
    {
        IntraPicture(stream);
        if (bidirectional) {
            // The P picture is written before the B picture that is displayed ahead of it, since a
            // B picture needs both references decoded. It holds intra macroblocks only.
            stream.Picture(Picture(MpegPictureCodingType::P, 2));
            IntraPicture(stream);
            stream.Picture(Picture(MpegPictureCodingType::B, 1));
        } else {
            stream.Picture(Picture(MpegPictureCodingType::P, 1));
        }
    }

    void Decode(QVMpeg1Entry predicted = VU_QVMpeg1_DecodePSliceEntry,
                QVMpeg1Entry bidirectional = VU_QVMpeg1_DecodeBSliceEntry)
    {
        CQVMpeg1SliceKernelAdapter kernel(VU_QVMpeg1_DecodeISliceEntry, predicted, bidirectional);
        int picture = -1;
        const uint8_t* lastPlane = nullptr;
        kernel.SetAdjust([&](QVMpeg1SliceJob&, QVMpeg1PictureParams& p) {
            // The slices of one picture share a luma plane, so a changed pointer marks the next
            // picture. The count relies on consecutive pictures being decoded into different
            // planes.
            if (p.planes[0] != lastPlane) {
                lastPlane = p.planes[0];
                ++picture;
            }
            if (picture == 0)
                return;
            // The strides come from the host, so the references can be laid out only here. The
            // refill on each further slice writes the same samples again.
            forward.Fill(p.lumaStride, p.chromaStride, forwardValue);
            backward.Fill(p.lumaStride, p.chromaStride, backwardValue);
            forward.Install(p.forwardRef);
            backward.Install(p.backwardRef);
            p.flags = (p.flags | extraFlags) & ~clearedFlags;
        });
        CMpegVideoHost host(kernel);
        host.Decode(stream.Bytes());
        // The slices of the last picture, the one the test wrote.
        for (const QVMpeg1SliceRecord& r : kernel.Records())
            if (r.picture == kernel.Records().back().picture)
                records.push_back(r);
        frames = host.Frames();
        predictedFrame = 1;
    }

    int Out(int c, int x, int y) const
    {
        const MpegDecodedFrame& f = frames[size_t(predictedFrame)];
        // The planes of a decoded frame are addressed with the picture width as line pitch, unlike
        // the references, which use a stride.
        return f.planes[c][size_t(y) * size_t(c == 0 ? f.width : f.chromaWidth) + size_t(x)];
    }

    // Compares macroblock address m with the prediction of each direction given (vectors in
    // half samples); both: the average of the two rounded predictions.
    void ExpectMacroblock(int m, const int* fwd, const int* bwd, const std::string& what, int planes = 3) const
    {
        // Address 5 is column 1, row 1, so its luma starts at (16, 16) and its chroma at (8, 8).
        const int mx = m % kMbWidth, my = m / kMbWidth;
        for (int c = 0; c < planes; ++c) {
            const int size = c == 0 ? 16 : 8;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const int px = mx * size + x, py = my * size + y;
                    // The division truncates towards zero, where a shift would round down: a luma
                    // component of -5 becomes -2 in chroma and -3 becomes -1. The result is again
                    // in half samples, of the chroma plane.
                    auto vector = [&](const int* v, int k) { return c == 0 ? v[k] : v[k] / 2; };
                    // Stays 0 when neither direction is given, which is how a test asks for a
                    // macroblock without prediction and without residual.
                    int expected = 0;
                    if (fwd && bwd) {
                        const int a = forward.Predict(c, px, py, vector(fwd, 0), vector(fwd, 1));
                        const int b = backward.Predict(c, px, py, vector(bwd, 0), vector(bwd, 1));
                        expected = (a + b + 1) >> 1;
                    } else if (fwd) {
                        expected = forward.Predict(c, px, py, vector(fwd, 0), vector(fwd, 1));
                    } else if (bwd) {
                        expected = backward.Predict(c, px, py, vector(bwd, 0), vector(bwd, 1));
                    }
                    // A failed ASSERT leaves only this helper, at the first wrong sample; the
                    // calling test goes on with its next check.
                    ASSERT_EQ(Out(c, px, py), expected) << what << " mb " << m << " plane " << c << " x " << x
                                                        << " y " << y;
                }
        }
    }
};

TEST(QVMpeg1PredictedMacroblocks, SkippedFrameMacroblocksCopyTheReferenceAndAreCounted)
{
    PredictedRun run(false);
    run.stream.Slice(1, 4);
    run.stream.Macroblock(Predicted(1, kMpegMbForward, 3, 2));
    // Had the skips kept the predictor (3, 2), this macroblock would come out with the vector (5,
    // 3) instead of (2, 1).
    run.stream.Macroblock(Predicted(3, kMpegMbForward, 2, 1));  // two skipped between: vectors from 0
    run.Decode();
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].result, QVMPEG1_RESULT_START_CODE | 4u);
    // The two skipped addresses count as well: 1 coded, 2 skipped, 1 coded.
    EXPECT_EQ(run.records[0].macroblocks, 4);
    const int first[2] = {3, 2}, zero[2] = {0, 0}, last[2] = {2, 1};
    run.ExpectMacroblock(0, first, nullptr, "coded");
    run.ExpectMacroblock(1, zero, nullptr, "skipped");
    run.ExpectMacroblock(2, zero, nullptr, "skipped");
    run.ExpectMacroblock(3, last, nullptr, "after the skips");
}

TEST(QVMpeg1PredictedMacroblocks, SkippedFieldMacroblocksAreZero)
{
    for (QVMpeg1Entry p : {VU_QVMpeg1_DecodePSliceEntry, VU_QVMpeg1_DecodeBSliceEntry}) {
        const bool b = p == VU_QVMpeg1_DecodeBSliceEntry;
        PredictedRun run(b);
        run.stream.Slice(1, 4);
        run.stream.Macroblock(Predicted(1, uint8_t(b ? kMpegMbForward | kMpegMbBackward : kMpegMbForward)));
        run.stream.Macroblock(Predicted(3, kMpegMbForward));
        // Without this flag the kernel treats the picture as a field picture. A copy of the
        // co-located reference would be visible: luma sample (16, 0) would be 48 in the P run and
        // (48 + 112 + 1) >> 1 = 80 in the B run.
        run.clearedFlags = QVMPEG1_FRAME_PICTURE;
        run.Decode();
        ASSERT_EQ(run.records.size(), 1u);
        EXPECT_EQ(run.records[0].result, QVMPEG1_RESULT_START_CODE | 4u) << b;
        for (int m = 1; m <= 2; ++m)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    ASSERT_EQ(run.Out(0, 16 * m + x, y), 0) << b << " mb " << m;
    }
}

TEST(QVMpeg1PredictedMacroblocks, VectorArithmetic)
{
    struct Case {
        const char* name;
        bool fullPel;
        std::vector<std::pair<int, int>> deltas;    // per coded macroblock
        std::vector<std::pair<int, int>> vectors;   // the resulting vector in half samples
    };
    // Each delta adds to the vector before it. In the first case 15 + 2 = 17 leaves the range
    // -16..15 and becomes 17 - 32 = -15; a delta of (0, 0) then repeats that vector. In the
    // full-pel case the predictor runs 3, 3, 2 horizontally in whole samples, which is 6, 6, 4 in
    // half samples.
    const Case cases[] = {
        // r_size 0: 15 then +2 wraps to -15.
        {"wrap", false, {{15, 0}, {2, 0}, {0, 0}}, {{15, 0}, {-15, 0}, {-15, 0}}},
        // Full-pel: motion_code 3 is three whole samples.
        {"full-pel", true, {{3, 0}, {0, 3}, {-1, -1}}, {{6, 0}, {6, 6}, {4, 4}}},
        // Luma (3, -5): code 0x77, 3 lines up and 1 right; chroma (1, -2): 0x66, 1 line up.
        // Luma (-3, 0): chroma (-1, 0), the average with the left neighbour.
        {"half samples", false, {{3, -5}, {-6, 5}, {0, 0}}, {{3, -5}, {-3, 0}, {-3, 0}}},
    };
    for (const Case& c : cases) {
        PredictedRun run(false);
        MpegSyntheticPicture p = Picture(MpegPictureCodingType::P, 1);
        p.fullPelForwardVector = c.fullPel;
        // Row 2 (second of three): every vector of the cases stays inside the reference.
        run.stream = CMpeg2TestStream(Sequence(), Picture(MpegPictureCodingType::I, 0));
        IntraPicture(run.stream);
        run.stream.Picture(p);
        run.stream.Slice(2, 4);
        // Row 2 begins at address 4, so an increment of 2 puts the first macroblock at address 5.
        // The following ones take 6 and 7, and the slice reports 8.
        run.stream.Macroblock(Predicted(2, kMpegMbForward, c.deltas[0].first, c.deltas[0].second));
        for (size_t k = 1; k < c.deltas.size(); ++k)
            run.stream.Macroblock(Predicted(1, kMpegMbForward, c.deltas[k].first, c.deltas[k].second));
        run.Decode();
        ASSERT_EQ(run.records.size(), 1u) << c.name;
        ASSERT_EQ(run.records[0].result, QVMPEG1_RESULT_START_CODE | 8u) << c.name;
        for (size_t k = 0; k < c.vectors.size(); ++k) {
            const int v[2] = {c.vectors[k].first, c.vectors[k].second};
            run.ExpectMacroblock(5 + int(k), v, nullptr, c.name);
        }
    }
}

TEST(QVMpeg1PredictedMacroblocks, PSliceResetsOfThePredictors)
{
    for (const bool concealment : {false, true}) {
        PredictedRun run(false);
        // The slice runs from address 5 in the second row on to address 9 in the third; the intra
        // macroblock is at 8.
        run.stream.Slice(2, 4);
        run.stream.Macroblock(Predicted(2, kMpegMbForward, 4, 2));
        // Coded without motion compensation (one coded Cr block): vector (0, 0), and the next starts from 0.
        MpegSyntheticMacroblock noMotion = Predicted(1, kMpegMbPattern);
        noMotion.codedBlockPattern = 0x01;
        noMotion.blocks.resize(1);
        noMotion.blocks[0].coefficients.push_back({0, 1});
        run.stream.Macroblock(noMotion);
        // From a cleared predictor this gives (1, 1); from the first macroblock's vector it would
        // give (5, 3).
        run.stream.Macroblock(Predicted(1, kMpegMbForward, 1, 1));
        // An intra macroblock clears the forward predictors unless the picture has concealment vectors.
        run.stream.Macroblock(run.stream.Intra(1));
        // The predictor before the intra macroblock was (1, 1). Kept, it leads to (2, 1); cleared,
        // to (1, 0).
        run.stream.Macroblock(Predicted(1, kMpegMbForward, 1, 0));
        run.extraFlags = concealment ? QVMPEG1_CONCEALMENT_VECTORS : 0;
        run.Decode();
        ASSERT_EQ(run.records.size(), 1u);
        EXPECT_EQ(run.records[0].result, QVMPEG1_RESULT_START_CODE | 10u);
        const int a[2] = {4, 2}, zero[2] = {0, 0}, c[2] = {1, 1}, kept[2] = {2, 1}, reset[2] = {1, 0};
        run.ExpectMacroblock(5, a, nullptr, "first", 1);
        // Only luma is compared, because the coded Cr block adds a residual to that plane.
        run.ExpectMacroblock(6, zero, nullptr, "without motion compensation", 1);
        run.ExpectMacroblock(7, c, nullptr, "from 0", 3);
        run.ExpectMacroblock(9, concealment ? kept : reset, nullptr, "after intra", 3);
    }
}

TEST(QVMpeg1PredictedMacroblocks, VectorsAboveTheReferenceGiveTheResidualAlone)
{
    PredictedRun run(false);
    run.stream.Slice(1, 4);
    run.stream.Macroblock(Predicted(1, kMpegMbForward, 0, -2));  // one line above the picture
    run.Decode();
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].result, QVMPEG1_RESULT_START_CODE | 1u);
    // With the prediction dropped and no residual, all three planes must be 0. A prediction that
    // was made after all would show at once: luma sample (1, 1) would take the reference's (1, 0),
    // which is 3.
    run.ExpectMacroblock(0, nullptr, nullptr, "no prediction");
}

TEST(QVMpeg1PredictedMacroblocks, InterpolatedPredictionRoundsEachDirectionThenAverages)
{
    struct Case {
        int forward, backward, expected;
    };
    // The average rounds up: (10 + 13 + 1) >> 1 = 12, (10 + 11 + 1) >> 1 = 11 and (0 + 255 + 1) >>
    // 1 = 128.
    for (const Case& c : {Case{10, 13, 12}, Case{10, 11, 11}, Case{0, 255, 128}}) {
        PredictedRun run(true);
        run.forwardValue = [&](int, int, int) { return c.forward; };
        run.backwardValue = [&](int, int, int) { return c.backward; };
        run.stream.Slice(1, 4);
        run.stream.Macroblock(Predicted(1, kMpegMbForward | kMpegMbBackward));
        run.Decode();
        ASSERT_EQ(run.records.size(), 1u);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(run.Out(ch, 3, 3), c.expected) << c.forward << " " << c.backward;
    }
    // Forward four-point samples 1, 2, 2, 2 round to 2 on their own; with backward 3 the result is 3.
    PredictedRun run(true);
    // The forward part is (1 + 2 + 2 + 2 + 2) >> 2 = 2, and (2 + 3 + 1) >> 1 = 3. Rounding just
    // once over both directions would give (7 + 4 * 3 + 4) >> 3 = 2, so the result tells the two
    // orders apart.
    run.forwardValue = [](int c, int x, int y) { return c == 0 && x == 4 && y == 4 ? 1 : 2; };
    run.backwardValue = [](int, int, int) { return 3; };
    run.stream.Slice(1, 4);
    run.stream.Macroblock(Predicted(1, kMpegMbForward | kMpegMbBackward, 1, 1, 0, 0));
    run.Decode();
    EXPECT_EQ(run.Out(0, 4, 4), 3);
}

TEST(QVMpeg1PredictedMacroblocks, BSliceDirectionsAndPredictors)
{
    PredictedRun run(true);
    run.stream.Slice(2, 4);
    // The macroblock is at address 5 and sets both predictors. The next increment of 3 leads to
    // address 8, with 6 and 7 skipped.
    run.stream.Macroblock(Predicted(2, kMpegMbForward | kMpegMbBackward, 2, 1, -3, 2));
    // Two skipped: both directions, unchanged vectors; then backward only (forward kept),
    // then forward only, predicted from the kept forward vector.
    run.stream.Macroblock(Predicted(3, kMpegMbBackward, 0, 0, 1, -3));
    run.stream.Macroblock(Predicted(1, kMpegMbForward, 1, -2));
    run.Decode();
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].result, QVMPEG1_RESULT_START_CODE | 10u);
    EXPECT_EQ(run.records[0].macroblocks, 5);
    const int f[2] = {2, 1}, b[2] = {-3, 2}, b2[2] = {-2, -1}, f2[2] = {3, -1};
    run.ExpectMacroblock(5, f, b, "interpolated");
    run.ExpectMacroblock(6, f, b, "skipped");
    run.ExpectMacroblock(7, f, b, "skipped");
    // The backward vector is (-3, 2) + (1, -3) = (-2, -1). Macroblock 8 is in column 0, so its
    // leftmost samples come from column -1, the end of the line before, in the model as well.
    run.ExpectMacroblock(8, nullptr, b2, "backward only");
    // The kept forward predictor (2, 1) plus (1, -2) gives (3, -1). Had the backward-only
    // macroblock cleared it, the vector would be (1, -2).
    run.ExpectMacroblock(9, f2, nullptr, "forward from the kept predictor");
}

TEST(QVMpeg1PredictedMacroblocks, ADirectionOutsideTheReferenceLeavesTheOtherUnhalved)
{
    PredictedRun run(true);
    run.stream.Slice(1, 4);
    run.stream.Macroblock(Predicted(1, kMpegMbForward | kMpegMbBackward, 0, -2, 1, 0));
    run.Decode();
    ASSERT_EQ(run.records.size(), 1u);
    const int b[2] = {1, 0};
    // Averaging with an empty forward part would roughly halve the samples: luma (1, 0) is (7 + 14
    // + 1) >> 1 = 11 here and would become 6.
    run.ExpectMacroblock(0, nullptr, b, "backward only");
}

TEST(QVMpeg1PredictedMacroblocks, ExitsOfThePredictedKinds)
{
    struct Case {
        const char* name;
        bool bidirectional;
        std::function<void(CMpeg2TestStream&)> write;
        // For the early exits this is the address of the macroblock that could not be decoded or
        // skipped, without the start code flag.
        uint32_t result;
    };
    const Case cases[] = {
        {"invalid motion_code", false,
         [](CMpeg2TestStream& s) {
             s.Macroblock(Predicted(1, kMpegMbForward));
             s.Bits(0b1, 1);    // increment 1
             s.Bits(0b001, 3);  // motion compensated, not coded
             s.Invalid(MpegSyntheticInvalidCode::MotionCode);
         },
         1u},
        {"invalid coded_block_pattern", false,
         [](CMpeg2TestStream& s) {
             s.Macroblock(Predicted(2, kMpegMbForward));
             s.Bits(0b1, 1);    // increment 1
             s.Bits(0b1, 1);    // motion compensated, coded
             s.Bits(0b11, 2);   // motion codes 0, 0
             s.Invalid(MpegSyntheticInvalidCode::CodedBlockPattern);
         },
         2u},
        {"skip right after intra", true,
         [](CMpeg2TestStream& s) {
             // The intra macroblock is at address 1, so the skipped one is at 2, and the slice
             // ends there.
             MpegSyntheticMacroblock intra = s.Intra(2);
             s.Macroblock(intra);
             s.Macroblock(Predicted(2, kMpegMbForward));
         },
         2u},
        {"skip two after intra", true,
         [](CMpeg2TestStream& s) {
             s.Macroblock(s.Intra(1));
             // This predicted macroblock between the intra one and the skip makes the skip valid,
             // so the slice runs to its end at address 4.
             s.Macroblock(Predicted(1, kMpegMbForward));
             s.Macroblock(Predicted(2, kMpegMbForward));
         },
         QVMPEG1_RESULT_START_CODE | 4u},
    };
    for (const Case& c : cases) {
        PredictedRun run(c.bidirectional);
        run.stream.Slice(1, 4);
        c.write(run.stream);
        run.Decode();
        ASSERT_EQ(run.records.size(), 1u) << c.name;
        EXPECT_EQ(run.records[0].result, c.result) << c.name;
        // After an early exit the recorded bit position must be the one from before the slice.
        if (!(c.result & QVMPEG1_RESULT_START_CODE)) {
            EXPECT_EQ(run.records[0].bitPositionAfter, run.records[0].bitPositionBefore) << c.name;
        }
    }
}

TEST(QVMpeg1PredictedMacroblocks, HalfSizeGroupsEndAFieldPictureAtItsFirstMacroblock)
{
    const QVMpeg1Entry entries[][2] = {
        {VU_QVMpeg1_DecodePSlice_Packed422HalfEntry, VU_QVMpeg1_DecodeBSlice_Packed422HalfEntry},
        {VU_QVMpeg1_DecodePSlice_Planar420HalfEntry, VU_QVMpeg1_DecodeBSlice_Planar420HalfEntry}};
    for (const auto& pair : entries)
        for (const bool b : {false, true}) {
            PredictedRun run(b);
            run.stream.Slice(1, 4);
            run.stream.Macroblock(Predicted(2, kMpegMbForward));
            run.clearedFlags = QVMPEG1_FRAME_PICTURE;
            run.Decode(pair[0], pair[1]);
            ASSERT_EQ(run.records.size(), 1u);
            // The increment of 2 puts the first macroblock at address 1. The result is that
            // address without the start code flag, and no macroblock is counted.
            EXPECT_EQ(run.records[0].result, 1u) << b;
            EXPECT_EQ(run.records[0].firstMbAddress, 1) << b;
            EXPECT_EQ(run.records[0].macroblocks, 0) << b;
            EXPECT_EQ(run.records[0].bitPositionAfter, run.records[0].bitPositionBefore) << b;
        }
}

}  // namespace
