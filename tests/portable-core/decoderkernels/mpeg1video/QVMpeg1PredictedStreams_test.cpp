// Writer-made MPEG-1 IPB streams (random macroblock types, vectors, skipped
// runs in P and B, stuffing, long-escape levels that saturate their blocks)
// through the host into the P and B kernels: with an intra ring and vectors
// inside the pictures every sample equals ffmpeg's decode exactly (half-pel)
// or mpeg2dec's (full-pel), scalar and SIMD alike; and with vectors of f_code 7 reaching
// anywhere (the range test alone keeps luma inside, chroma is not tested)
// every kernel, its picture planes, windows and the references ending at
// guard pages beyond their margins, runs without fault and ends every slice
// with a result word.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1RandomStream.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFixtureDecodes.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Random streams are decoded by a group of I, P and B kernels, and the output is compared with an
// external decoder or with the same kernels run without SSE4.1. Decoded does each run: it sets up
// the adapter from a row of kGroups, drives the host and returns the frames as one byte sequence,
// with slice records and output windows on request. The oracle suite checks sample values with the
// first group only. The guard test takes every group and relies on agreement between the two CPU
// settings, complete slices and the absence of a fault.
struct Kernels {
    const char* name;
    QVMpeg1Entry intra, predicted, bidirectional;
    bool output, packed, half;
};

// The three flags are output, packed and half, and they must fit the entries of their row, since
// Decoded sets up the output window from them. The first row writes no window, so its other two
// flags are not read. The oracle test picks it by index and needs it to stay first.
const Kernels kGroups[] = {
    {"GA", VU_QVMpeg1_DecodeISliceEntry, VU_QVMpeg1_DecodePSliceEntry, VU_QVMpeg1_DecodeBSliceEntry, false, false,
     false},
    {"GB", VU_QVMpeg1_DecodeISlice_Packed422Entry, VU_QVMpeg1_DecodePSlice_Packed422Entry,
     VU_QVMpeg1_DecodeBSlice_Packed422Entry, true, true, false},
    {"GC", VU_QVMpeg1_DecodeISlice_Packed422AdaptiveEntry, VU_QVMpeg1_DecodePSlice_Packed422AdaptiveEntry,
     VU_QVMpeg1_DecodeBSlice_Packed422AdaptiveEntry, true, true, false},
    {"GD", VU_QVMpeg1_DecodeISlice_Packed422HalfEntry, VU_QVMpeg1_DecodePSlice_Packed422HalfEntry,
     VU_QVMpeg1_DecodeBSlice_Packed422HalfEntry, true, true, true},
    {"GE", VU_QVMpeg1_DecodeISlice_Planar420Entry, VU_QVMpeg1_DecodePSlice_Planar420Entry,
     VU_QVMpeg1_DecodeBSlice_Planar420Entry, true, false, false},
    {"GF", VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry, VU_QVMpeg1_DecodePSlice_Planar420FilteredEntry,
     VU_QVMpeg1_DecodeBSlice_Planar420FilteredEntry, true, false, false},
    {"GG", VU_QVMpeg1_DecodeISlice_Planar420HalfEntry, VU_QVMpeg1_DecodePSlice_Planar420HalfEntry,
     VU_QVMpeg1_DecodeBSlice_Planar420HalfEntry, true, false, true},
};

// The result joins the Y, Cb and Cr planes of each frame in turn, the layout of planar raw video,
// so it can be compared byte for byte with a decoder's output. Either pointer may be null. Records
// are replaced but windows are appended, so a caller that compares windows passes an empty vector.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& stream, const Kernels& k, bool guarded,
                             std::vector<QVMpeg1SliceRecord>* records = nullptr,
                             std::vector<uint8_t>* windows = nullptr)
{
    CQVMpeg1SliceKernelAdapter kernel(k.intra, k.predicted, k.bidirectional);
    kernel.SetGuardedPlanes(guarded);
    if (k.output)
        kernel.SetOutput(k.packed, k.half, 0, 0);
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    // Comes after the last slice and before the windows are collected below.
    kernel.FinishPicture();
    EXPECT_EQ(kernel.MalformedResults(), 0) << k.name;
    if (records)
        *records = kernel.Records();
    if (windows)
        for (int p = 0; p < 3; ++p)
            for (const auto& w : kernel.OutputsByPicture(p))
                windows->insert(windows->end(), w.begin(), w.end());
    std::vector<uint8_t> out;
    for (const MpegDecodedFrame& f : host.Frames())
        for (int c = 0; c < 3; ++c)
            out.insert(out.end(), f.planes[c].begin(), f.planes[c].end());
    return out;
}

class QVMpeg1PredictedStreams : public ::testing::TestWithParam<QVMpeg1RandomStreamCase> {};

TEST_P(QVMpeg1PredictedStreams, DecodeExactlyAsTheOracle)
{
    // ffmpeg gives a skipped B macroblock after a full-pel vector half that vector, against the
    // standard (mpeg2dec and these kernels repeat it): full-pel streams are checked against mpeg2dec.
    const bool fullPel = GetParam().fullPel;
    using D = CMpegFixtureDecodes::Decoder;
    if (!CMpegFixtureDecodes::Available(fullPel ? D::Mpeg2dec : D::Ffmpeg))
        GTEST_SKIP() << "ffmpeg or mpeg2dec is not installed (scripts/setup.sh installs both)";
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const std::vector<uint8_t> stream = CQVMpeg1RandomStream(GetParam(), seed).Make();
        std::string error;
        const auto reference = fullPel ? CMpegFixtureDecodes::Mpeg2decRawVideo(stream, &error)
                                       : CMpegFixtureDecodes::FfmpegRawVideo(stream, &error);
        ASSERT_TRUE(reference) << error;
        std::vector<QVMpeg1SliceRecord> records;
        const std::vector<uint8_t> ours = Decoded(stream, kGroups[0], false, &records);
        for (const QVMpeg1SliceRecord& r : records)
            EXPECT_TRUE(r.result & QVMPEG1_RESULT_START_CODE) << "seed " << seed << " picture " << r.picture;
        // Stops the test on unequal sizes, because the loop below reads the reference with indices
        // of our own output.
        ASSERT_EQ(ours.size(), reference->size()) << "seed " << seed;
        // The full size stands for no difference. The loop stops at the first differing byte, so a
        // failure reports one index with its two values.
        size_t firstDifference = ours.size();
        for (size_t i = 0; i < ours.size() && firstDifference == ours.size(); ++i)
            if (ours[i] != (*reference)[i])
                firstDifference = i;
        EXPECT_EQ(firstDifference, ours.size())
            << "seed " << seed << ": "
            << (firstDifference < ours.size() ? std::to_string(ours[firstDifference]) + " against " +
                                                    std::to_string((*reference)[firstDifference])
                                              : std::string());
        // If the CPU lacks SSE4.1, the decode above already ran without it and a second one would
        // only repeat it. Otherwise the override has to exist while Decoded runs, and it ends with
        // this block.
        if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0) {
            CNoxCpuFeatureOverride plain(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
            EXPECT_TRUE(Decoded(stream, kGroups[0], false) == ours) << "seed " << seed;
        }
        // Full-pel I and P pictures (display 0, 2, 4) equal ffmpeg's as well.
        if (fullPel && CMpegFixtureDecodes::Available(D::Ffmpeg)) {
            const auto ffmpeg = CMpegFixtureDecodes::FfmpegRawVideo(stream, &error);
            ASSERT_TRUE(ffmpeg && ffmpeg->size() == ours.size()) << error;
            // The streams hold five frames of equal size. The step of 2 takes frames 0, 2 and 4
            // and leaves out the B pictures at 1 and 3; frame 2 covers the bytes from 2 * frame up
            // to 3 * frame.
            const size_t frame = ours.size() / 5;
            for (size_t f = 0; f < 5; f += 2)
                EXPECT_TRUE(std::equal(ours.begin() + ptrdiff_t(f * frame), ours.begin() + ptrdiff_t((f + 1) * frame),
                                       ffmpeg->begin() + ptrdiff_t(f * frame)))
                    << "seed " << seed << " frame " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, QVMpeg1PredictedStreams,
                         ::testing::Values(QVMpeg1RandomStreamCase{"HalfPel", false, 1, 3, true, true, true},
                                           QVMpeg1RandomStreamCase{"FullPel", true, 1, 3, true, true, false},
                                           QVMpeg1RandomStreamCase{"FCode2", false, 2, 4, true, false, true}),
                         [](const ::testing::TestParamInfo<QVMpeg1RandomStreamCase>& info) {
                             // gtest builds the test name from this string and accepts no spaces
                             // or hyphens in it, hence HalfPel here and names such as half-pel
                             // only in the plain test below.
                             return std::string(info.param.name);
                         });

TEST(QVMpeg1PredictedStreamGuards, VectorsReachingAnywhereStayInsideEveryBuffer)
{
    // An f_code of 7 lets a vector component reach 16 << 6 = 1024 units, and one of 4 reaches 16
    // << 3 = 128.
    const QVMpeg1RandomStreamCase cases[] = {{"half-pel", false, 7, 1024, false, true, false},
                                             {"full-pel", true, 7, 1024, false, true, false},
                                             {"f_code 4", false, 4, 128, false, false, true}};
    for (const QVMpeg1RandomStreamCase& c : cases) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            const std::vector<uint8_t> stream = CQVMpeg1RandomStream(c, seed).Make();
            for (const Kernels& k : kGroups) {
                std::vector<QVMpeg1SliceRecord> records;
                std::vector<uint8_t> windows;
                // An access past a guarded buffer faults and ends the test process; it does not
                // show up as a failed expectation.
                const std::vector<uint8_t> simd = Decoded(stream, k, true, &records, &windows);
                int predicted = 0;
                for (const QVMpeg1SliceRecord& r : records) {
                    // The comparison adds 0 or 1, which counts the slices that are not of kind S.
                    // The check after the loop keeps the test from passing on a run with intra
                    // slices only or with no records at all.
                    predicted += r.kind != MpegSliceKernelKind::S;
                    EXPECT_TRUE(r.result & QVMPEG1_RESULT_START_CODE)
                        << c.name << " seed " << seed << " " << k.name << " picture " << r.picture;
                }
                EXPECT_GT(predicted, 0);
                if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0) {
                    CNoxCpuFeatureOverride plain(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
                    std::vector<uint8_t> scalarWindows;
                    EXPECT_TRUE(Decoded(stream, k, true, nullptr, &scalarWindows) == simd)
                        << c.name << " seed " << seed << " " << k.name;
                    // Output windows are compared apart from the frames, because the kernels write
                    // them in addition to the picture planes and a difference there would not show
                    // in the frame bytes.
                    EXPECT_TRUE(scalarWindows == windows) << c.name << " seed " << seed << " " << k.name;
                }
            }
        }
    }
}

}  // namespace
