// Slices of different macroblock rows decoded at the same time, each call
// with its own job, bit reader, block buffer, picture parameters and map,
// give the picture that decoding them one after another gives: I slices,
// and B slices that read the same two reference pictures at once.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1RandomStream.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2TestStream.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegSliceCapture.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace {

using Captured = CMpegSliceCapture::Captured;

TEST(QVMpeg1SlicesConcurrency, SlicesOfDifferentRowsDecodeAtTheSameTime)
{
    constexpr int kRows = 6;
    MpegSyntheticSequence sequence;
    sequence.mpeg1 = true;
    sequence.width = 128;
    sequence.height = 16 * kRows;
    CMpeg2TestStream stream(sequence, MpegSyntheticPicture{});
    for (int row = 1; row <= kRows; ++row) {
        // Scale codes 4 to 9, one for each row, so a call that picked up another row's scale would
        // give different samples.
        stream.Slice(row, 3 + row);
        for (int m = 0; m < 8; ++m) {
            // The differentials vary with row and column within -5 to 5; row 1, column 0 gives 3 %
            // 11 - 5 = -2. Swapped or misplaced macroblocks then show up in the comparison.
            MpegSyntheticMacroblock mb = stream.Intra(1, (m * 7 + row * 3) % 11 - 5);
            mb.blocks[1].coefficients = {{0, 3 + m}, {2, -2}, {5, row}};
            mb.blocks[5].dcDifferential = row - m;
            stream.Macroblock(mb);
        }
    }
    // The slices the host hands over, copied with the picture's tables.
    Captured c;
    CMpegSliceCapture capture(c, true, QVMPEG1_RESULT_NOTHING_DECODED, 64);
    CMpegVideoHost host(capture);
    host.Decode(stream.Bytes());
    // One slice for each row, in order: below, index i stands both for the slice and for row i +
    // 1.
    ASSERT_EQ(c.slices.size(), size_t(kRows));

    QVMpeg1VlcTable modes{9, c.modes.data()};
    // Decodes the captured slices into fresh planes, one by one or in one thread each. The
    // captured data and the modes table are shared and only read; what a call writes is its own,
    // apart from the planes, where each call fills different rows.
    auto decode = [&](std::vector<uint8_t> (&planes)[3], bool concurrently) {
        const int32_t pitches[3] = {128, 64, 64};
        const int lines[3] = {16 * kRows, 8 * kRows, 8 * kRows};
        // Both runs start from zeroed planes, so samples that no slice writes compare equal. The
        // planes get their full size before any thread takes a pointer into them.
        for (int p = 0; p < 3; ++p)
            planes[p].assign(size_t(pitches[p]) * size_t(lines[p]), 0);
        // One element for each row, sized before the threads start. Growing a vector later would
        // move elements that running calls point to.
        std::vector<QVMpeg1PictureParams> pictures(kRows);
        std::vector<std::array<uint8_t, 8>> maps(kRows);
        std::vector<QVMpeg1BlockBuffer> buffers(kRows);
        std::vector<uint32_t> results(kRows);
        auto run = [&](int i) {
            // A private copy of the setup, whose pointers are then turned to the planes of this
            // run and to the captured lists and weights.
            MpegPictureSetup setup = c.setup;
            for (int p = 0; p < 3; ++p)
                setup.picturePlanes[p] = planes[p].data();
            setup.lumaPitch = 128;
            setup.chromaPitch = 64;
            setup.qvMpeg1BlockLists[0] = c.lists[0].data();
            setup.qvMpeg1BlockLists[1] = c.lists[1].data();
            setup.weightingMatrices = c.weights.data();
            pictures[size_t(i)] = {};
            CQVMpeg1SliceKernelAdapter::FillPicture(setup, &modes, pictures[size_t(i)]);
            const CMpegSliceCapture::Slice& s = c.slices[size_t(i)];
            // The reader must belong to the call, because the kernel moves its bit position when
            // the slice ends.
            QVMpeg1BitReader reader{s.bytes.data(), s.bitOffset};
            QVMpeg1SliceJob job{&pictures[size_t(i)], &reader, maps[size_t(i)].data(), &buffers[size_t(i)], s.row,
                                s.quantiserScale, 0, 0};
            VU_QVMpeg1_DecodeISliceMapEntry(&job);
            results[size_t(i)] = job.result;
        };
        if (concurrently) {
            std::vector<std::thread> threads;
            // Each thread gets a copy of the lambda, but that copy refers to the vectors above by
            // reference, so the joins below must come before this function returns.
            for (int i = 0; i < kRows; ++i)
                threads.emplace_back(run, i);
            for (std::thread& t : threads)
                t.join();
        } else {
            for (int i = 0; i < kRows; ++i)
                run(i);
        }
        // Checked after the joins, when no call is still writing. Each row holds 8 macroblocks, so
        // row 3 (i = 2) must end at address 24 with the start code flag.
        for (int i = 0; i < kRows; ++i)
            EXPECT_EQ(results[size_t(i)], QVMPEG1_RESULT_START_CODE | uint32_t(8 * (i + 1))) << i;
    };
    std::vector<uint8_t> sequential[3], parallel[3];
    decode(sequential, false);
    decode(parallel, true);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(sequential[p], parallel[p]) << p;
}

// Decodes the I and P pictures with the GA kernels and keeps the slices of the
// B picture, whose references are the host's frames of those two.
class CBPictureCapture : public IMpegSliceKernel {
public:
    explicit CBPictureCapture(Captured& out) : mCapture(out, true, QVMPEG1_RESULT_NOTHING_DECODED, 64) {}
    // Sends B slices to the capture, which stores them without decoding, and the others to the
    // real decoder, so that the reference pictures hold decoded samples by the time the B slices
    // are replayed.
    uint32_t DecodeSlice(const MpegPictureSetup& setup, const MpegSliceCall& call) override
    {
        if (setup.kind != MpegSliceKernelKind::B)
            return mDecoder.DecodeSlice(setup, call);
        return mCapture.DecodeSlice(setup, call);
    }

private:
    CQVMpeg1SliceKernelAdapter mDecoder;
    CMpegSliceCapture mCapture;
};

TEST(QVMpeg1SlicesConcurrency, BSlicesOfDifferentRowsDecodeAtTheSameTime)
{
    const QVMpeg1RandomStreamCase streamCase{"half-pel", false, 1, 3, true, true, true};
    std::vector<uint8_t> bytes = CQVMpeg1RandomStream(streamCase, 7).Make();
    // Up to the first B picture (I P B) and a sequence end: the host then holds the B
    // picture's two references while it lives.
    int pictures = 0;
    // Counts picture start codes, 00 00 01 00. The increment comes last in the condition and so
    // runs only on a match. The fourth one marks the end of the third picture, and the stream is
    // cut just before it.
    for (size_t i = 0; i + 3 < bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0 && ++pictures == 4) {
            bytes.resize(i);
            // A sequence end code takes the place of the removed pictures.
            bytes.insert(bytes.end(), {0, 0, 1, 0xB7});
            break;
        }
    // Fewer than four start codes would mean that nothing was cut and the stream is not the one
    // this test expects.
    ASSERT_EQ(pictures, 4);
    Captured c;
    CBPictureCapture capture(c);
    // The host keeps the reference frames the captured setup points at while it lives.
    CMpegVideoHost host(capture);
    host.Decode(bytes);
    const MpegSyntheticSequence sequence = CQVMpeg1RandomStream::Sequence();
    const int rows = sequence.height / 16, mbWidth = sequence.width / 16;
    ASSERT_EQ(c.slices.size(), size_t(rows));
    // Confirms that the captured setup belongs to the B picture, because its reference planes are
    // used below.
    ASSERT_EQ(c.setup.kind, MpegSliceKernelKind::B);

    QVMpeg1VlcTable modes{9, c.modes.data()};
    auto decode = [&](std::vector<uint8_t> (&planes)[3], bool concurrently) {
        // The references' pitches, which the destination planes must have.
        const int32_t pitches[3] = {c.setup.lumaPitch, c.setup.chromaPitch, c.setup.chromaPitch};
        const int lines[3] = {sequence.height, sequence.height / 2, sequence.height / 2};
        for (int p = 0; p < 3; ++p)
            planes[p].assign(size_t(pitches[p]) * size_t(lines[p]), 0);
        std::vector<QVMpeg1PictureParams> pictures(static_cast<size_t>(rows));
        std::vector<QVMpeg1BlockBuffer> buffers(static_cast<size_t>(rows));
        std::vector<uint32_t> results(static_cast<size_t>(rows));
        auto run = [&](int i) {
            // The copy keeps the captured pointers to the two reference pictures, which the
            // threads read together; only the destination planes are replaced.
            MpegPictureSetup setup = c.setup;
            for (int p = 0; p < 3; ++p)
                setup.picturePlanes[p] = planes[p].data();
            setup.lumaPitch = pitches[0];
            setup.chromaPitch = pitches[1];
            setup.qvMpeg1BlockLists[0] = c.lists[0].data();
            setup.qvMpeg1BlockLists[1] = c.lists[1].data();
            setup.weightingMatrices = c.weights.data();
            pictures[size_t(i)] = {};
            CQVMpeg1SliceKernelAdapter::FillPicture(setup, &modes, pictures[size_t(i)]);
            const CMpegSliceCapture::Slice& s = c.slices[size_t(i)];
            QVMpeg1BitReader reader{s.bytes.data(), s.bitOffset};
            // This entry is run without a macroblock map, so the job carries a null pointer there.
            QVMpeg1SliceJob job{&pictures[size_t(i)], &reader, nullptr, &buffers[size_t(i)], s.row,
                                s.quantiserScale, 0, 0};
            VU_QVMpeg1_DecodeBSliceEntry(&job);
            results[size_t(i)] = job.result;
        };
        if (concurrently) {
            std::vector<std::thread> threads;
            for (int i = 0; i < rows; ++i)
                threads.emplace_back(run, i);
            for (std::thread& t : threads)
                t.join();
        } else {
            for (int i = 0; i < rows; ++i)
                run(i);
        }
        // With one slice for each row, slice i must end at the first address of the next row,
        // mbWidth * (i + 1).
        for (int i = 0; i < rows; ++i)
            EXPECT_EQ(results[size_t(i)], QVMPEG1_RESULT_START_CODE | uint32_t(mbWidth * (i + 1))) << i;
    };
    std::vector<uint8_t> sequential[3], parallel[3];
    decode(sequential, false);
    decode(parallel, true);
    // Compares whole planes, including any bytes between the picture width and the pitch, which
    // start at zero in both runs.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(sequential[p], parallel[p]) << p;
}

}  // namespace
