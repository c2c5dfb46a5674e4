// The window outputs of groups 2, 4, 5 and 7 on the committed P/B fixtures:
// every picture's window equals the plain conversion (packing, pair
// averages, the crop) of group 1's decode of the same picture, B pictures
// included, under crops with and without the half-macroblock cut; planar
// windows stay untouched by 4:2:2; B kernels with a window leave the picture
// planes as they were; the window buffers end one spare line below the
// window at a guard page.
#include "tests/support/decoderkernels/mpeg2video/CMpeg2RandomStream.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <cstdint>
#include <functional>
#include <limits>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the window outputs of the slice kernels against slow, plain models of the same
// conversions. A stream is decoded once with group 1, whose frames feed Convert, ConvertFiltered
// or ConvertFields, and once with the group under test, whose windows must match byte for byte.
// Windows are listed in the order of the decoded pictures and frames in display order, so
// displayIndex links the two. In the filter models -1 marks a byte that isn't compared. The last
// test looks at the picture planes instead and needs no model.
const std::string kFixtures = PONTARO_DECODERKERNEL_FIXTURES;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Halves round up: Avg(1, 2) is (1 + 2 + 1) >> 1 = 2. The models nest this call, so the order of
// nesting decides the last bit.
uint8_t Avg(int a, int b) { return uint8_t((a + b + 1) >> 1); }

// The window of a group made the plain way from a decoded frame picture.
std::vector<uint8_t> Convert(const MpegDecodedFrame& f, int group, int plane, int cropX, int cropY)
{
    const int mbWidth = f.width / 16, mbHeight = f.height / 16;
    // The crop is taken off both sides in whole macroblocks. A cropX of 24 on a width of 352 gives
    // cx = 1 and columns = 22 - 2 = 20, and the remaining 8 is handled by cut.
    const int cx = cropX / 16, cy = cropY / 16;
    const int columns = mbWidth - 2 * cx, rows = mbHeight - 2 * cy;
    // The half-macroblock cut removes 8 more samples on each side. With cropX 24 and width 352, x0
    // becomes 24 and the width 320 - 16 = 304, which is 352 - 2 * 24. Groups 4 and 7, which halve
    // the picture, ignore that bit.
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
            // Each step writes four bytes for two pixels: one sample of plane 1, the first luma,
            // one sample of plane 2, the second luma. x0 is a multiple of 8, so x / 2 is exact.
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
            // Only every second luma line is used; lines aren't averaged. For 4:2:0 the chroma
            // line advances by one per output line, since halving the luma step of two leaves one;
            // otherwise chroma uses the same line as luma.
            const int y = y0 + 2 * j, yc = chromaShiftY ? y0 / 2 + j : y;
            for (int i = 0; i < columns * 8; i += 2) {
                // Four luma and two chroma pairs' worth of width shrink to two pixels. With x0 = 0
                // and i = 2, luma comes from columns 4 to 7 and chroma from columns 2 and 3.
                const int x = x0 + 2 * i, xc = x0 / 2 + i;
                out.push_back(Avg(C(1, xc, yc), C(1, xc + 1, yc)));
                out.push_back(Avg(Y(x, y), Y(x + 1, y)));
                out.push_back(Avg(C(2, xc, yc), C(2, xc + 1, yc)));
                out.push_back(Avg(Y(x + 2, y), Y(x + 3, y)));
            }
        }
    } else if (group == 5) {
        // Planes 1 and 2 are halved in both directions, which fits 4:2:0 only; the callers don't
        // ask for this conversion with other formats.
        const int s = plane == 0 ? 0 : 1;
        const int width = (columns * 16 - (cut ? 16 : 0)) >> s;
        for (int line = 0; line < (rows * 16 >> s); ++line)
            for (int x = 0; x < width; ++x)
                out.push_back(uint8_t(plane == 0 ? Y(x0 + x, y0 + line) : C(plane, (x0 >> 1) + x, (y0 >> 1) + line)));
    } else if (group == 7) {
        const int s = plane == 0 ? 0 : 1;
        auto P = [&](int x, int y) { return plane == 0 ? Y(x, y) : C(plane, x, y); };
        const int bx = x0 >> s, by = y0 >> s;
        // Each output sample covers a 2x2 square, averaged down the columns first and then across.
        // Both steps round up, so the result can exceed the rounded mean: a column of 0 and 1
        // beside a column of zeros gives Avg(1, 0) = 1, where (0 + 1 + 0 + 0 + 2) >> 2 is 0.
        for (int j = 0; j < (rows * 8 >> s); ++j)
            for (int i = 0; i < (columns * 8 >> s); ++i)
                out.push_back(Avg(Avg(P(bx + 2 * i, by + 2 * j), P(bx + 2 * i, by + 2 * j + 1)),
                                  Avg(P(bx + 2 * i + 1, by + 2 * j), P(bx + 2 * i + 1, by + 2 * j + 1))));
    }
    return out;
}

// A vertical filter weighted about 1/4, 1/2, 1/4, with b as the centre line. The outer lines are
// averaged first, and the order matters: V(0, 0, 1) is Avg(1, 0) = 1, while a single rounding of
// the weighted sum gives 0.
uint8_t V(int a, int b, int c) { return Avg(Avg(a, c), b); }

// Planar selects group 6. Always and Never both select group 3, and the test sets the thresholds
// so that the kernel's choice is known beforehand.
enum class FilterMode { Planar, Always, Never };

// The filtered windows made the plain way: PlanarFiltered, or UyvyFiltered
// with every macroblock filtered or none. Lines a kernel leaves as they were
// (the last window row's line 15 in I and P pictures) are given as -1.
std::vector<int> ConvertFiltered(const MpegDecodedFrame& f, FilterMode mode, int plane, int cropX, int cropY, bool b)
{
    const int mbWidth = f.width / 16, mbHeight = f.height / 16;
    const int cx = cropX / 16, cy = cropY / 16;
    const int columns = mbWidth - 2 * cx, rows = mbHeight - 2 * cy;
    const bool cut = (cropX & 8) != 0;
    const bool yuv420 = f.chromaHeight < f.height;
    std::vector<int> out;
    auto at = [&](int c, int x, int y) {
        const int w = c == 0 ? f.width : f.chromaWidth;
        return int(f.planes[c][size_t(y) * size_t(w) + size_t(x)]);
    };
    if (mode == FilterMode::Planar) {
        const int s = plane == 0 ? 0 : 1, lines = 16 >> s;
        const int x0 = (cx * 16 + (cut ? 8 : 0)) >> s, width = (columns * 16 - (cut ? 16 : 0)) >> s;
        for (int L = 0; L < rows * lines; ++L) {
            // L counts window lines, P picture lines, and y the lines within a macroblock row. For
            // chroma with cy = 1, lines is 8, so L = 9 gives y = 1 and P = 17.
            const int y = L % lines, P = cy * lines + L;
            const bool lastRow = L / lines == rows - 1;
            for (int x = x0; x < x0 + width; ++x) {
                // The last line of the window has no filtered value: a B picture holds a plain
                // copy there, other pictures get the mark that skips the comparison. The window's
                // first line stands in for its own upper neighbour, even when the crop leaves
                // picture lines above it.
                if (y == lines - 1 && lastRow)
                    out.push_back(b ? at(plane, x, P) : -1);
                else
                    out.push_back(V(at(plane, x, L == 0 ? P : P - 1), at(plane, x, P), at(plane, x, P + 1)));
            }
        }
        return out;
    }
    if (plane != 0)
        return out;
    const int x0 = cx * 16 + (cut ? 8 : 0), width = columns * 16 - (cut ? 16 : 0);
    for (int L = 0; L < rows * 16; ++L) {
        // row counts from the top of the picture, not of the window, so with a vertical crop the
        // first window row isn't row 0.
        const int y = L % 16, P = cy * 16 + L, row = cy + L / 16;
        const bool lastRow = L / 16 == rows - 1;
        const int base = row * 16;
        std::vector<int> luma, chroma[2];
        for (int x = x0; x < x0 + width; ++x) {
            int v;
            if (mode == FilterMode::Never)
                v = at(0, x, P);
            else if (!yuv420) {
                const int up = y == 0 ? ((b || row == 0) ? base + 1 : P - 1) : P - 1;
                v = V(at(0, x, up), at(0, x, P), at(0, x, y == 15 ? P : P + 1));
            } else if (y == 15)
                v = lastRow ? at(0, x, P) : V(at(0, x, P - 1), at(0, x, P), at(0, x, P + 1));
            else
                v = V(at(0, x, L == 0 ? P + 1 : P - 1), at(0, x, P), at(0, x, P + 1));
            luma.push_back(v);
        }
        for (int c = 1; c < 3; ++c)
            for (int x = x0 / 2; x < (x0 + width) / 2; ++x) {
                int v;
                if (!yuv420) {
                    if (mode == FilterMode::Never)
                        v = at(c, x, P);
                    else {
                        // Same neighbour rules as for luma, since chroma has as many lines.
                        const int up = y == 0 ? ((b || row == 0) ? base + 1 : P - 1) : P - 1;
                        v = V(at(c, x, up), at(c, x, P), at(c, x, y == 15 ? P : P + 1));
                    }
                } else {
                    // Each 4:2:0 chroma line serves two window lines. In row 1, y = 6 and y = 7
                    // both give j = 3 and Q = 8 + 3 = 11, so the filtered value is written twice.
                    const int j = y / 2, Q = base / 2 + j;
                    if (mode == FilterMode::Never)
                        v = at(c, x, Q);
                    else {
                        const int up = j > 0 ? Q - 1 : (!b && row > cy) ? Q - 1 : Q + 1;
                        v = V(at(c, x, up), at(c, x, Q), at(c, x, j == 7 ? Q - 1 : Q + 1));
                    }
                }
                chroma[c - 1].push_back(v);
            }
        // The line is interleaved only once both chroma rows are complete. The width is a multiple
        // of 16, so luma[i + 1] exists and each chroma row holds half as many entries.
        for (size_t i = 0; i < luma.size(); i += 2) {
            out.push_back(chroma[0][i / 2]);
            out.push_back(luma[i]);
            out.push_back(chroma[1][i / 2]);
            out.push_back(luma[i + 1]);
        }
    }
    return out;
}

struct WindowRun {
    std::vector<MpegDecodedFrame> frames;
    std::vector<MpegPictureReport> pictures;
    // Indexed by plane first, then by picture in the order of the pictures list. The frames list
    // follows displayIndex instead, so one index must not be used for both.
    std::vector<std::vector<uint8_t>> windows[3];
    int malformed = 0;
};

// Declared ahead because Decode calls it before its definition. The default arguments stand here
// alone, as C++ doesn't allow the definition to repeat them.
WindowRun DecodeBytes(const std::vector<uint8_t>& stream, int group, int cropX, int cropY,
                      CMpeg2SliceKernelAdapter::Adjust adjust = nullptr, bool lumaMap = false);

WindowRun Decode(const std::string& name, int group, int cropX, int cropY,
                 CMpeg2SliceKernelAdapter::Adjust adjust = nullptr, bool lumaMap = false)
{
    return DecodeBytes(ReadFile(kFixtures + "/" + name), group, cropX, cropY, std::move(adjust), lumaMap);
}

WindowRun DecodeBytes(const std::vector<uint8_t>& stream, int group, int cropX, int cropY,
                      CMpeg2SliceKernelAdapter::Adjust adjust, bool lumaMap)
{
    CMpeg2SliceKernelAdapter kernel(group, lumaMap);
    kernel.SetWindowCrop(cropX, cropY);
    // The hook has to be in place before the host starts decoding, or the first slices would run
    // with unadjusted parameters.
    if (adjust)
        kernel.SetAdjust(adjust);
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    // Must come after the decode and before WindowsByPicture, so that the last picture is finished
    // when its window is collected.
    kernel.FinishPicture();
    if (group >= 2) {
        // The window and its spare line end at the guard page.
        EXPECT_EQ(kernel.Window(0) + size_t(kernel.WindowPitch(0)) * size_t(kernel.WindowLines(0) + 1),
                  kernel.WindowGuard(0));
    }
    // The empty braces stand for windows, which are filled plane by plane below.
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

// The plain run uses no crop, because Convert applies the crop itself and needs the full frame.
TEST_P(Mpeg2SliceWindows, EveryPictureMatchesThePlainConversionOfGroupOne)
{
    const WindowCase c = GetParam();
    const WindowRun plain = Decode(c.fixture, 1, 0, 0);
    const WindowRun windowed = Decode(c.fixture, c.group, c.cropX, c.cropY);
    EXPECT_EQ(windowed.malformed, 0);
    ASSERT_EQ(windowed.pictures.size(), plain.pictures.size());
    const bool planar = c.group >= 5;
    // Groups from 5 up write three planes and take 4:2:0 only. For a 4:2:2 fixture their windows
    // must still be all zero, which shows that nothing was written.
    const bool accepted = !planar || plain.frames[0].chromaHeight < plain.frames[0].height;
    for (size_t p = 0; p < windowed.pictures.size(); ++p) {
        // B pictures are decoded after the later picture they refer to, so the p-th window doesn't
        // belong to the p-th frame.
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
        // Test names must be unique and may hold only letters, digits and underscores here. The
        // chroma suffix is needed because group 5 runs with crop 0x0 on both fixtures.
        return "Group" + std::to_string(info.param.group) + "Crop" + std::to_string(info.param.cropX) + "x" +
               std::to_string(info.param.cropY) + (std::string(info.param.fixture).find("422") != std::string::npos ? "Yuv422" : "Yuv420");
    });

struct FilteredCase {
    const char* fixture;
    FilterMode mode;
    int cropX, cropY;
    bool lumaMap;
};

class Mpeg2SliceFilteredWindows : public ::testing::TestWithParam<FilteredCase> {};

TEST_P(Mpeg2SliceFilteredWindows, EveryPictureMatchesThePlainFilterOfGroupOne)
{
    const FilteredCase c = GetParam();
    const WindowRun plain = Decode(c.fixture, 1, 0, 0);
    const int group = c.mode == FilterMode::Planar ? 6 : 3;
    // Forces the kernel's filter choice: a threshold of -1 makes every macroblock filter, while
    // the largest integer together with an infinite ratio makes none do so. Planar leaves the
    // context alone. The lambda refers to c, which outlives the decode.
    auto thresholds = [&](Mpeg2SliceParams&, Mpeg2PictureContext& context) {
        if (c.mode == FilterMode::Always) {
            context.activityThreshold = -1;
        } else if (c.mode == FilterMode::Never) {
            context.activityThreshold = INT32_MAX;
            context.detailRatio = std::numeric_limits<float>::infinity();
        }
    };
    const WindowRun windowed = Decode(c.fixture, group, c.cropX, c.cropY, thresholds, c.lumaMap);
    EXPECT_EQ(windowed.malformed, 0);
    ASSERT_EQ(windowed.pictures.size(), plain.pictures.size());
    const bool accepted = c.mode != FilterMode::Planar || plain.frames[0].chromaHeight < plain.frames[0].height;
    for (size_t p = 0; p < windowed.pictures.size(); ++p) {
        const MpegDecodedFrame& frame = plain.frames[size_t(windowed.pictures[p].displayIndex)];
        // Coding type 3 is a B picture, which the model needs because row edges are filtered
        // differently there.
        const bool b = windowed.pictures[p].pictureCodingType == 3;
        for (int plane = 0; plane < (group == 6 ? 3 : 1); ++plane) {
            const std::vector<uint8_t>& got = windowed.windows[plane][p];
            if (!accepted) {
                EXPECT_EQ(got, std::vector<uint8_t>(got.size(), 0)) << "picture " << p << " plane " << plane;
                continue;
            }
            const std::vector<int> want = ConvertFiltered(frame, c.mode, plane, c.cropX, c.cropY, b);
            ASSERT_EQ(got.size(), want.size()) << "picture " << p << " plane " << plane;
            size_t bad = got.size();
            // Stops at the first mismatch and keeps its index, skipping entries of -1. If bad
            // still equals the size afterwards, everything compared was equal.
            for (size_t i = 0; i < got.size() && bad == got.size(); ++i)
                if (want[i] >= 0 && got[i] != want[i])
                    bad = i;
            EXPECT_EQ(bad, got.size()) << "picture " << p << " (type " << windowed.pictures[p].pictureCodingType
                                       << ") plane " << plane << " pitch " << (group == 6 && plane ? 0 : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, Mpeg2SliceFilteredWindows,
    ::testing::Values(FilteredCase{"mpeg2-352x288-ipb.m2v", FilterMode::Planar, 0, 0, false},
                      FilteredCase{"mpeg2-352x288-ipb.m2v", FilterMode::Planar, 24, 16, true},
                      FilteredCase{"mpeg2-720x576-422-ipb.m2v", FilterMode::Planar, 0, 0, false},
                      FilteredCase{"mpeg2-352x288-ipb.m2v", FilterMode::Always, 0, 0, false},
                      FilteredCase{"mpeg2-352x288-ipb.m2v", FilterMode::Always, 24, 16, true},
                      FilteredCase{"mpeg2-720x576-422-ipb.m2v", FilterMode::Always, 8, 0, false},
                      FilteredCase{"mpeg2-352x288-ipb.m2v", FilterMode::Never, 8, 16, false},
                      FilteredCase{"mpeg2-720x576-422-ipb.m2v", FilterMode::Never, 0, 0, false}),
    [](const ::testing::TestParamInfo<FilteredCase>& info) {
        const char* mode = info.param.mode == FilterMode::Planar ? "PlanarFiltered"
                           : info.param.mode == FilterMode::Always ? "UyvyFilteredAlways"
                                                                  : "UyvyFilteredNever";
        return std::string(mode) + "Crop" + std::to_string(info.param.cropX) + "x" + std::to_string(info.param.cropY) +
               (std::string(info.param.fixture).find("422") != std::string::npos ? "Yuv422" : "Yuv420") +
               (info.param.lumaMap ? "Map" : "");
    });

// The window of a frame decoded as two field pictures, made the plain way:
// each field's lines go to the window lines of its parity, the chroma of
// 4:2:0 serving two lines of its own field, the filter working along the
// lines of one field (the last row's line 15 of I and P fields left as it
// was: -1). Only groups 2, 3 (never filtered in fields), 5 and 6.
std::vector<int> ConvertFields(const MpegDecodedFrame& f, int group, int plane, int cropX, bool b)
{
    const int cx = cropX / 16, columns = f.width / 16 - 2 * cx;
    const bool cut = (cropX & 8) != 0;
    const bool yuv420 = f.chromaHeight < f.height;
    auto at = [&](int c, int x, int y) {
        const int w = c == 0 ? f.width : f.chromaWidth;
        return int(f.planes[c][size_t(y) * size_t(w) + size_t(x)]);
    };
    std::vector<int> out;
    if (group == 2 || group == 3) {
        if (plane != 0)
            return out;
        const int x0 = cx * 16 + (cut ? 8 : 0), width = columns * 16 - (cut ? 16 : 0);
        for (int L = 0; L < f.height; ++L) {
            const int parity = L % 2, l = L / 2;
            const int chromaLine = yuv420 ? 2 * (l / 2) + parity : L;
            for (int x = x0; x < x0 + width; x += 2) {
                out.push_back(at(1, x / 2, chromaLine));
                out.push_back(at(0, x, L));
                out.push_back(at(2, x / 2, chromaLine));
                out.push_back(at(0, x + 1, L));
            }
        }
        return out;
    }
    const int s = plane == 0 ? 0 : 1, lines = 16 >> s;
    const int x0 = (cx * 16 + (cut ? 8 : 0)) >> s, width = (columns * 16 - (cut ? 16 : 0)) >> s;
    const int planeLines = plane == 0 ? f.height : f.chromaHeight;
    for (int L = 0; L < planeLines; ++L) {
        const int parity = L % 2, l = L / 2, y = l % lines;
        // Macroblock rows are counted per field, so a field of a 64-line luma plane has 64 / 2 /
        // 16 = 2 rows and row 1 is the last.
        const bool lastRow = l / lines == planeLines / 2 / lines - 1;
        auto field = [&](int x, int k) { return at(plane, x, 2 * k + parity); };
        for (int x = x0; x < x0 + width; ++x) {
            if (group == 5)
                out.push_back(at(plane, x, L));
            else if (y == lines - 1 && lastRow)
                out.push_back(b ? field(x, l) : -1);
            else
                out.push_back(V(field(x, l == 0 ? l : l - 1), field(x, l), field(x, l + 1)));
        }
    }
    return out;
}

TEST(Mpeg2SliceFieldWindows, FieldPicturesFillTheWindowLinesOfTheirParity)
{
    for (const int chromaFormat : {1, 2}) {
        const Mpeg2RandomStreamCase stream{"fields", chromaFormat, true, false};
        const std::vector<uint8_t> bytes = CMpeg2RandomStream(stream, 5).Make();
        const WindowRun plain = DecodeBytes(bytes, 1, 0, 0);
        for (const int group : {2, 3, 5, 6}) {
            // The planar groups take 4:2:0 only, so they are left out for chroma format 2.
            if (group >= 5 && chromaFormat != 1)
                continue;
            for (const int cropX : {0, 8}) {
                // Every choice filters, but never in a field picture.
                const WindowRun windowed = DecodeBytes(bytes, group, cropX, 0, [](Mpeg2SliceParams&, Mpeg2PictureContext& c) {
                    c.activityThreshold = -1;
                });
                EXPECT_EQ(windowed.malformed, 0);
                // Two field pictures a frame: the window after the second field.
                ASSERT_EQ(windowed.pictures.size(), plain.pictures.size());
                for (size_t p = 1; p < windowed.pictures.size(); p += 2) {
                    const MpegDecodedFrame& frame = plain.frames[size_t(windowed.pictures[p].displayIndex)];
                    const bool b = windowed.pictures[p].pictureCodingType == 3;
                    for (int plane = 0; plane < (group >= 5 ? 3 : 1); ++plane) {
                        const std::vector<uint8_t>& got = windowed.windows[plane][p];
                        const std::vector<int> want = ConvertFields(frame, group, plane, cropX, b);
                        ASSERT_EQ(got.size(), want.size()) << "group " << group << " plane " << plane;
                        size_t bad = got.size();
                        for (size_t i = 0; i < got.size() && bad == got.size(); ++i)
                            if (want[i] >= 0 && got[i] != want[i])
                                bad = i;
                        EXPECT_EQ(bad, got.size()) << "chroma format " << chromaFormat << " group " << group
                                                   << " crop " << cropX << " picture " << p << " plane " << plane;
                    }
                }
            }
        }
    }
}

TEST(Mpeg2SliceWindowsPlanes, BKernelsWithAWindowLeaveThePicturePlanesAsTheyWere)
{
    // The luma plane as each slice call finds it; within a B picture it never changes.
    std::vector<std::vector<uint8_t>> before;
    CMpeg2SliceKernelAdapter kernel(5, false);
    kernel.SetAdjust([&](Mpeg2SliceParams&, Mpeg2PictureContext& context) {
        // The full pitch is copied, so bytes beside the visible picture are compared too.
        const size_t size = size_t(context.lumaPitch) * size_t(context.mbHeight) * 16;
        before.emplace_back(context.picturePlanes[0], context.picturePlanes[0] + size);
    });
    CMpegVideoHost host(kernel);
    host.Decode(ReadFile(kFixtures + "/mpeg2-352x288-ipb.m2v"));
    const auto& records = kernel.Records();
    // The hook ran once for every recorded slice, so entry i of both lists describes the same
    // call.
    ASSERT_EQ(records.size(), before.size());
    int checked = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        // Snapshot i shows what slice i - 1 left behind, so the two are compared only within one B
        // picture. The first slice of a picture is passed over, since the snapshot before it
        // belongs to another picture.
        if (records[i].kind != MpegSliceKernelKind::B || records[i].picture != records[i - 1].picture)
            continue;
        EXPECT_TRUE(before[i] == before[i - 1]) << "picture " << records[i].picture;
        ++checked;
    }
    // Without this the test would pass on a stream that has no B picture with at least two slices.
    EXPECT_GT(checked, 0);
    EXPECT_EQ(kernel.MalformedResults(), 0);
}

}  // namespace
