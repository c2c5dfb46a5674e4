// The window outputs of groups 2, 4, 5 and 7 on the committed P/B fixtures:
// every picture's window equals the plain conversion (packing, pair
// averages, the crop) of group 1's decode of the same picture, B pictures
// included, under crops with and without the half-macroblock cut; planar
// windows stay untouched by 4:2:2; B kernels with a window leave the picture
// planes as they were; the window buffers end one spare line below the
// window at a guard page.
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint8_t Avg(int a, int b) { return uint8_t((a + b + 1) >> 1); }

// The window of a group made the plain way from a decoded frame picture.
std::vector<uint8_t> Convert(const MpegDecodedFrame& f, int group, int plane, int cropX, int cropY)
{
    const int mbWidth = f.width / 16, mbHeight = f.height / 16;
    const int cx = cropX / 16, cy = cropY / 16;
    const int columns = mbWidth - 2 * cx, rows = mbHeight - 2 * cy;
    const bool cut = (cropX & 8) && group != 4 && group != 7;
    const int x0 = cx * 16 + (cut ? 8 : 0), y0 = cy * 16;
    const int chromaShiftY = f.chromaHeight < f.height ? 1 : 0;
    auto Y = [&](int x, int y) { return int(f.planes[0][size_t(y) * size_t(f.width) + size_t(x)]); };
    auto C = [&](int c, int x, int y) { return int(f.planes[c][size_t(y) * size_t(f.chromaWidth) + size_t(x)]); };
    std::vector<uint8_t> out;
    if (group == 2) {
        if (plane != 0)
            return out;
        const int width = columns * 16 - (cut ? 16 : 0);
        for (int line = 0; line < rows * 16; ++line) {
            const int y = y0 + line, yc = y >> chromaShiftY;
            for (int x = x0; x < x0 + width; x += 2) {
                out.push_back(uint8_t(C(1, x / 2, yc)));
                out.push_back(uint8_t(Y(x, y)));
                out.push_back(uint8_t(C(2, x / 2, yc)));
                out.push_back(uint8_t(Y(x + 1, y)));
            }
        }
    } else if (group == 4) {
        if (plane != 0)
            return out;
        for (int j = 0; j < rows * 8; ++j) {
            const int y = y0 + 2 * j, yc = chromaShiftY ? y0 / 2 + j : y;
            for (int i = 0; i < columns * 8; i += 2) {
                const int x = x0 + 2 * i, xc = x0 / 2 + i;
                out.push_back(Avg(C(1, xc, yc), C(1, xc + 1, yc)));
                out.push_back(Avg(Y(x, y), Y(x + 1, y)));
                out.push_back(Avg(C(2, xc, yc), C(2, xc + 1, yc)));
                out.push_back(Avg(Y(x + 2, y), Y(x + 3, y)));
            }
        }
    } else if (group == 5) {
        const int s = plane == 0 ? 0 : 1;
        const int width = (columns * 16 - (cut ? 16 : 0)) >> s;
        for (int line = 0; line < (rows * 16 >> s); ++line)
            for (int x = 0; x < width; ++x)
                out.push_back(uint8_t(plane == 0 ? Y(x0 + x, y0 + line) : C(plane, (x0 >> 1) + x, (y0 >> 1) + line)));
    } else if (group == 7) {
        const int s = plane == 0 ? 0 : 1;
        auto P = [&](int x, int y) { return plane == 0 ? Y(x, y) : C(plane, x, y); };
        const int bx = x0 >> s, by = y0 >> s;
        for (int j = 0; j < (rows * 8 >> s); ++j)
            for (int i = 0; i < (columns * 8 >> s); ++i)
                out.push_back(Avg(Avg(P(bx + 2 * i, by + 2 * j), P(bx + 2 * i, by + 2 * j + 1)),
                                  Avg(P(bx + 2 * i + 1, by + 2 * j), P(bx + 2 * i + 1, by + 2 * j + 1))));
    }
    return out;
}

struct WindowRun {
    std::vector<MpegDecodedFrame> frames;
    std::vector<MpegPictureReport> pictures;
    std::vector<std::vector<uint8_t>> windows[3];
    int malformed = 0;
};

WindowRun Decode(const std::string& name, int group, int cropX, int cropY,
           CMpeg2SliceKernelAdapter::Adjust adjust = nullptr)
{
    CMpeg2SliceKernelAdapter kernel(group, false);
    kernel.SetWindowCrop(cropX, cropY);
    if (adjust)
        kernel.SetAdjust(adjust);
    CMpegVideoHost host(kernel);
    host.Decode(ReadFile(kFixtures + "/" + name));
    kernel.FinishPicture();
    if (group >= 2) {
        // The window and its spare line end at the guard page.
        EXPECT_EQ(kernel.Window(0) + size_t(kernel.WindowPitch(0)) * size_t(kernel.WindowLines(0) + 1),
                  kernel.WindowGuard(0));
    }
    WindowRun run{host.Frames(), host.Pictures(), {}, kernel.MalformedResults()};
    for (int p = 0; p < 3; ++p)
        run.windows[p] = kernel.WindowsByPicture(p);
    return run;
}

struct WindowCase {
    const char* fixture;
    int group;
    int cropX, cropY;
};

class Mpeg2SliceWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Mpeg2SliceWindows, EveryPictureMatchesThePlainConversionOfGroupOne)
{
    const WindowCase c = GetParam();
    const WindowRun plain = Decode(c.fixture, 1, 0, 0);
    const WindowRun windowed = Decode(c.fixture, c.group, c.cropX, c.cropY);
    EXPECT_EQ(windowed.malformed, 0);
    ASSERT_EQ(windowed.pictures.size(), plain.pictures.size());
    const bool planar = c.group >= 5;
    const bool accepted = !planar || plain.frames[0].chromaHeight < plain.frames[0].height;
    for (size_t p = 0; p < windowed.pictures.size(); ++p) {
        const MpegDecodedFrame& frame = plain.frames[size_t(windowed.pictures[p].displayIndex)];
        for (int plane = 0; plane < (planar ? 3 : 1); ++plane) {
            const std::vector<uint8_t>& got = windowed.windows[plane][p];
            if (!accepted) {
                EXPECT_EQ(got, std::vector<uint8_t>(got.size(), 0)) << "picture " << p << " plane " << plane;
                continue;
            }
            const std::vector<uint8_t> want = Convert(frame, c.group, plane, c.cropX, c.cropY);
            ASSERT_EQ(got.size(), want.size()) << "picture " << p << " plane " << plane;
            EXPECT_TRUE(got == want) << "picture " << p << " (type " << windowed.pictures[p].pictureCodingType
                                     << ") plane " << plane;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, Mpeg2SliceWindows,
    ::testing::Values(WindowCase{"mpeg2-352x288-ipb.m2v", 2, 0, 0}, WindowCase{"mpeg2-352x288-ipb.m2v", 2, 24, 16},
                      WindowCase{"mpeg2-720x576-422-ipb.m2v", 2, 8, 0}, WindowCase{"mpeg2-352x288-ipb.m2v", 4, 16, 16},
                      WindowCase{"mpeg2-720x576-422-ipb.m2v", 4, 0, 0}, WindowCase{"mpeg2-352x288-ipb.m2v", 5, 0, 0},
                      WindowCase{"mpeg2-352x288-ipb.m2v", 5, 24, 16}, WindowCase{"mpeg2-720x576-422-ipb.m2v", 5, 0, 0},
                      WindowCase{"mpeg2-352x288-ipb.m2v", 7, 16, 0}, WindowCase{"mpeg2-352x288-ipb.m2v", 7, 0, 32}),
    [](const ::testing::TestParamInfo<WindowCase>& info) {
        return "Group" + std::to_string(info.param.group) + "Crop" + std::to_string(info.param.cropX) + "x" +
               std::to_string(info.param.cropY) + (std::string(info.param.fixture).find("422") != std::string::npos ? "Yuv422" : "Yuv420");
    });

TEST(Mpeg2SliceWindowsPlanes, BKernelsWithAWindowLeaveThePicturePlanesAsTheyWere)
{
    // The luma plane as each slice call finds it; within a B picture it never changes.
    std::vector<std::vector<uint8_t>> before;
    CMpeg2SliceKernelAdapter kernel(5, false);
    kernel.SetAdjust([&](Mpeg2SliceParams&, Mpeg2PictureContext& context) {
        const size_t size = size_t(context.lumaPitch) * size_t(context.mbHeight) * 16;
        before.emplace_back(context.picturePlanes[0], context.picturePlanes[0] + size);
    });
    CMpegVideoHost host(kernel);
    host.Decode(ReadFile(kFixtures + "/mpeg2-352x288-ipb.m2v"));
    const auto& records = kernel.Records();
    ASSERT_EQ(records.size(), before.size());
    int checked = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        if (records[i].kind != MpegSliceKernelKind::B || records[i].picture != records[i - 1].picture)
            continue;
        EXPECT_TRUE(before[i] == before[i - 1]) << "picture " << records[i].picture;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(kernel.MalformedResults(), 0);
}

}  // namespace
