// The secondary output stages: on the MPEG-1 intra fixture (I-slice kernels)
// and the IPB fixture (I, P and B kernels of each group) each group's window
// equals the plain conversion of the pictures the kernels without output
// decode from the same slices, with and without crop; each window ends flush
// against a guard page one line below it. The B kernels of the groups write
// no picture plane, so their windows are compared with the GA B pictures.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kFixture = std::string(PONTARO_DECODERKERNEL_FIXTURES) + "/mpeg1-352x288-intra.m1v";

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint8_t Avg(int a, int b)
{
    return uint8_t((a + b + 1) >> 1);
}

enum class Group { Packed422, Packed422Half, Planar420, Planar420Filtered, Planar420Half };

struct GroupCase {
    const char* name;
    Group group;
    QVMpeg1Entry entry;
    QVMpeg1Entry mapEntry;
    bool packed, half;
    QVMpeg1Entry predicted;
    QVMpeg1Entry bidirectional;
};

const GroupCase kGroups[] = {
    {"GB", Group::Packed422, VU_QVMpeg1_DecodeISlice_Packed422Entry, VU_QVMpeg1_DecodeISliceMap_Packed422Entry,
     true, false, VU_QVMpeg1_DecodePSlice_Packed422Entry, VU_QVMpeg1_DecodeBSlice_Packed422Entry},
    {"GD", Group::Packed422Half, VU_QVMpeg1_DecodeISlice_Packed422HalfEntry,
     VU_QVMpeg1_DecodeISliceMap_Packed422HalfEntry, true, true, VU_QVMpeg1_DecodePSlice_Packed422HalfEntry,
     VU_QVMpeg1_DecodeBSlice_Packed422HalfEntry},
    {"GE", Group::Planar420, VU_QVMpeg1_DecodeISlice_Planar420Entry, VU_QVMpeg1_DecodeISliceMap_Planar420Entry,
     false, false, VU_QVMpeg1_DecodePSlice_Planar420Entry, VU_QVMpeg1_DecodeBSlice_Planar420Entry},
    {"GF", Group::Planar420Filtered, VU_QVMpeg1_DecodeISlice_Planar420FilteredEntry,
     VU_QVMpeg1_DecodeISliceMap_Planar420FilteredEntry, false, false, VU_QVMpeg1_DecodePSlice_Planar420FilteredEntry,
     VU_QVMpeg1_DecodeBSlice_Planar420FilteredEntry},
    {"GG", Group::Planar420Half, VU_QVMpeg1_DecodeISlice_Planar420HalfEntry,
     VU_QVMpeg1_DecodeISliceMap_Planar420HalfEntry, false, true, VU_QVMpeg1_DecodePSlice_Planar420HalfEntry,
     VU_QVMpeg1_DecodeBSlice_Planar420HalfEntry},
};

// A frame as planes with their widths.
struct Picture {
    const MpegDecodedFrame& f;
    int Y(int x, int y) const { return f.planes[0][size_t(y) * size_t(f.width) + size_t(x)]; }
    int C(int c, int x, int y) const { return f.planes[c][size_t(y) * size_t(f.chromaWidth) + size_t(x)]; }
};

// Compares one window plane with the plain conversion; written(line) says which lines the stage writes.
void ExpectWindow(const char* what, const Picture& p, const GroupCase& g, int cropX, int cropY,
                  const CQVMpeg1SliceKernelAdapter& kernel, size_t index)
{
    const int x0 = 16 * (cropX >> 4), y0 = 16 * (cropY >> 4);
    // The packed window under the half-macroblock crop starts 8 pixels in and is 16 pixels narrower;
    // the planar one is written 16 luma bytes early, at its buffer's start.
    const bool halfCrop = g.group == Group::Packed422 && (cropX & 8);
    const int shift = halfCrop ? 8 : 0;
    for (int plane = 0; plane < 3; ++plane) {
        const int32_t stride = kernel.OutputStride(plane);
        const int32_t lines = kernel.OutputLines(plane);
        if (stride <= 0)
            continue;
        const std::vector<uint8_t>& out = kernel.OutputsByPicture(plane)[index];
        const int width = g.packed ? stride / 2 - (halfCrop ? 16 : 0) : stride;  // pixels of a packed line
        for (int line = 0; line < lines; ++line) {
            // The filtered window's last line of every plane is the row below's to write.
            if (g.group == Group::Planar420Filtered && line == lines - 1)
                continue;
            for (int x = 0; x < (g.packed ? width : stride); ++x) {
                int expected = 0;
                switch (g.group) {
                case Group::Packed422: {
                    const int px = x0 + shift + x / 2 * 2, py = y0 + line;
                    const int k = x % 2;
                    // Cb Y Cr Y per pixel pair: byte 2x is chroma, 2x + 1 luma.
                    const int chroma = k == 0 ? p.C(1, px / 2, py / 2) : p.C(2, px / 2, py / 2);
                    ASSERT_EQ(out[size_t(line) * size_t(stride) + size_t(2 * x)], chroma) << what << " line " << line;
                    expected = p.Y(x0 + shift + x, py);
                    ASSERT_EQ(out[size_t(line) * size_t(stride) + size_t(2 * x + 1)], expected)
                        << what << " line " << line << " x " << x;
                    continue;
                }
                case Group::Packed422Half: {
                    const int py = y0 + 2 * line;
                    const int k = x % 2;
                    const int cx = x0 / 2 + 2 * (x / 2);
                    const int chroma = Avg(p.C(1 + k, cx, y0 / 2 + line), p.C(1 + k, cx + 1, y0 / 2 + line));
                    ASSERT_EQ(out[size_t(line) * size_t(stride) + size_t(2 * x)], chroma) << what << " line " << line;
                    expected = Avg(p.Y(x0 + 2 * x, py), p.Y(x0 + 2 * x + 1, py));
                    ASSERT_EQ(out[size_t(line) * size_t(stride) + size_t(2 * x + 1)], expected)
                        << what << " line " << line << " x " << x;
                    continue;
                }
                case Group::Planar420:
                    expected = plane == 0 ? p.Y(x0 + x, y0 + line) : p.C(plane, x0 / 2 + x, y0 / 2 + line);
                    break;
                case Group::Planar420Filtered: {
                    auto X = [&](int n) {
                        return plane == 0 ? p.Y(x0 + x, y0 + n) : p.C(plane, x0 / 2 + x, y0 / 2 + n);
                    };
                    expected = Avg(X(line), Avg(X(line == 0 ? 0 : line - 1), X(line + 1)));
                    break;
                }
                case Group::Planar420Half: {
                    auto X = [&](int sx, int sy) {
                        return plane == 0 ? p.Y(x0 + sx, y0 + sy) : p.C(plane, x0 / 2 + sx, y0 / 2 + sy);
                    };
                    expected = Avg(Avg(X(2 * x, 2 * line), X(2 * x, 2 * line + 1)),
                                   Avg(X(2 * x + 1, 2 * line), X(2 * x + 1, 2 * line + 1)));
                    break;
                }
                }
                ASSERT_EQ(out[size_t(line) * size_t(stride) + size_t(x)], expected)
                    << what << " plane " << plane << " line " << line << " x " << x;
            }
        }
    }
}

TEST(QVMpeg1Stages, EachGroupsWindowIsThePlainConversionOfThePicture)
{
    const std::vector<uint8_t> stream = ReadFile(kFixture);
    CQVMpeg1SliceKernelAdapter plainKernel(VU_QVMpeg1_DecodeISliceEntry);
    CMpegVideoHost plainHost(plainKernel);
    plainHost.Decode(stream);
    const std::vector<MpegDecodedFrame>& frames = plainHost.Frames();
    ASSERT_FALSE(frames.empty());

    const int crops[][2] = {{0, 0}, {16, 16}, {32, 0}, {8, 0}, {24, 16}};
    for (const GroupCase& g : kGroups) {
        for (const auto& crop : crops) {
            for (QVMpeg1Entry entry : {g.entry, g.mapEntry}) {
                const std::string what = std::string(g.name) + (entry == g.mapEntry ? " map" : "") + " crop " +
                                         std::to_string(crop[0]) + "," + std::to_string(crop[1]);
                CQVMpeg1SliceKernelAdapter kernel(entry);
                kernel.SetOutput(g.packed, g.half, crop[0], crop[1]);
                CMpegVideoHost host(kernel);
                host.Decode(stream);
                kernel.FinishPicture();
                EXPECT_EQ(kernel.MalformedResults(), 0) << what;
                ASSERT_EQ(host.Frames().size(), frames.size()) << what;
                ASSERT_EQ(kernel.OutputsByPicture(0).size(), frames.size()) << what;
                for (size_t i = 0; i < frames.size(); ++i) {
                    // The stage leaves the picture planes as the kernel without output writes them.
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(host.Frames()[i].planes[c], frames[i].planes[c]) << what;
                    ExpectWindow(what.c_str(), Picture{frames[i]}, g, crop[0], crop[1], kernel, i);
                }
            }
        }
    }
}

TEST(QVMpeg1Stages, PredictedPicturesWindowsAreThePlainConversionOfTheGaPictures)
{
    const std::vector<uint8_t> stream =
        ReadFile(std::string(PONTARO_DECODERKERNEL_FIXTURES) + "/mpeg1-352x288-ipb.m1v");
    CQVMpeg1SliceKernelAdapter plainKernel(VU_QVMpeg1_DecodeISliceEntry);
    CMpegVideoHost plainHost(plainKernel);
    plainHost.Decode(stream);
    const std::vector<MpegDecodedFrame>& frames = plainHost.Frames();
    ASSERT_FALSE(frames.empty());

    const int crops[][2] = {{0, 0}, {16, 16}, {8, 0}};
    for (const GroupCase& g : kGroups) {
        for (const auto& crop : crops) {
            const std::string what =
                std::string(g.name) + " IPB crop " + std::to_string(crop[0]) + "," + std::to_string(crop[1]);
            CQVMpeg1SliceKernelAdapter kernel(g.entry, g.predicted, g.bidirectional);
            kernel.SetOutput(g.packed, g.half, crop[0], crop[1]);
            CMpegVideoHost host(kernel);
            host.Decode(stream);
            kernel.FinishPicture();
            EXPECT_EQ(kernel.MalformedResults(), 0) << what;
            const std::vector<MpegPictureReport>& pictures = host.Pictures();
            ASSERT_EQ(kernel.OutputsByPicture(0).size(), pictures.size()) << what;
            int predicted[4] = {};
            for (size_t i = 0; i < pictures.size(); ++i) {
                const MpegDecodedFrame& reference = frames[size_t(pictures[i].displayIndex)];
                ++predicted[pictures[i].pictureCodingType & 3];
                // I and P pictures are written to the picture planes as without output; B pictures are not.
                if (pictures[i].pictureCodingType != 3) {
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(host.Frames()[size_t(pictures[i].displayIndex)].planes[c], reference.planes[c])
                            << what;
                }
                ExpectWindow((what + " picture " + std::to_string(i)).c_str(), Picture{reference}, g, crop[0],
                             crop[1], kernel, i);
                // The filtered B window's last line stays the unfiltered last line of its macroblock row.
                if (g.group == Group::Planar420Filtered && pictures[i].pictureCodingType == 3) {
                    const int32_t lines = kernel.OutputLines(0), stride = kernel.OutputStride(0);
                    const int y = 16 * (crop[1] >> 4) + lines - 1, x0 = 16 * (crop[0] >> 4);
                    const std::vector<uint8_t>& out = kernel.OutputsByPicture(0)[i];
                    for (int x = 0; x < stride; ++x)
                        ASSERT_EQ(out[size_t(lines - 1) * size_t(stride) + size_t(x)], Picture{reference}.Y(x0 + x, y))
                            << what << " picture " << i << " x " << x;
                }
            }
            EXPECT_GT(predicted[2], 0) << what;
            EXPECT_GT(predicted[3], 0) << what;
        }
    }
}

}  // namespace
