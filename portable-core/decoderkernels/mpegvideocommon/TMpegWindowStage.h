#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The window outputs of the slice kernels, written once for the MPEG video
// units: after each macroblock its samples are copied, cropped, into the
// window of the kernel's group (1 none, 2 packed 4:2:2, 3 the same filtered,
// 4 packed at half size, 5 planar 4:2:0, 6 the same filtered, 7 planar at
// half size). WindowRules holds what the units differ in.
enum class MpegWindowGroup { None = 1, Uyvy, UyvyFiltered, UyvyHalf, Planar, PlanarFiltered, PlanarHalf };

// The lines of one reconstructed macroblock: the picture planes (the field's
// lines in a field picture) or the B kernels' scratch.
struct MpegMacroblockLines {
    uint8_t* plane[3];
    ptrdiff_t step[3];
    bool scratch;        // the B kernels' scratch: no line above it is read
    bool firstPictureRow;
};

template <class Form, class WindowRules, int Group>
struct TMpegWindowStage {
    static constexpr bool kHalfSize = Group == int(MpegWindowGroup::UyvyHalf) || Group == int(MpegWindowGroup::PlanarHalf);
    static constexpr bool kPacked = Group >= 2 && Group <= 4;
    static constexpr bool kFiltered = Group == int(MpegWindowGroup::UyvyFiltered) || Group == int(MpegWindowGroup::PlanarFiltered);

    // Whether the group has output for this chroma format.
    [[gnu::always_inline]] static inline bool Accepts(uint32_t flags)
    {
        if constexpr (kPacked)
            return (flags & MpegSliceFlags::kChromaHalfWidth) != 0;
        else
            return (flags & (MpegSliceFlags::kChromaHalfWidth | MpegSliceFlags::kChromaHalfHeight)) ==
                   (MpegSliceFlags::kChromaHalfWidth | MpegSliceFlags::kChromaHalfHeight);
    }

    // Where a macroblock's window lines go; inside false for a macroblock the crop cuts away.
    struct Place {
        bool inside;
        bool first, last;  // window columns the half-macroblock crop cuts
        // A field picture's last window row: its line 16 would lie beyond the
        // one spare line below the window, and no row below reads it.
        bool noLineBelow;
        uint8_t* luma;
        uint8_t* chroma[2];
        ptrdiff_t lumaStep;
        ptrdiff_t chromaStep;
    };

    [[gnu::always_inline]] static inline Place Position(const MpegSliceView& v, uint32_t flags, int32_t row,
                                                        int32_t column)
    {
        Place place{};
        const int32_t cx = v.windowCropX / 16, cy = v.windowCropY / 16;
        place.inside = column >= cx && column < v.mbWidth - cx && row >= cy && row < v.mbHeight - cy;
        if (!place.inside)
            return place;
        const bool frame = (flags & MpegSliceFlags::kFramePicture) != 0;
        const bool bottom = !frame && (flags & MpegSliceFlags::kStructureBottom);
        const bool crop8 = !kHalfSize && (v.windowCropX & 8);
        const int32_t rowsBelow = std::min(v.mbHeight - cy, MpegSliceRowCount(flags, v.mbHeight));
        place.noLineBelow = !frame && row == rowsBelow - 1;
        // Planar windows of some units keep their first and last columns whole under the crop.
        const bool cutEnds = crop8 && (kPacked || WindowRules::kPlanarCropCutsEnds);
        place.first = cutEnds && column == cx;
        place.last = cutEnds && column == v.mbWidth - cx - 1;
        const ptrdiff_t step = ptrdiff_t(v.windowPitch) * (frame ? 1 : 2);
        const ptrdiff_t chromaStep = ptrdiff_t(v.windowChromaPitch) * (frame ? 1 : 2);
        const ptrdiff_t r = row - cy, c = column - cx;
        place.lumaStep = kHalfSize ? v.windowPitch : step;
        place.chromaStep = kHalfSize ? v.windowChromaPitch : chromaStep;
        if constexpr (kPacked) {
            if constexpr (kHalfSize) {
                place.luma = v.windowPlanes[0] + r * 8 * v.windowPitch + c * 16;
            } else {
                place.luma = v.windowPlanes[0] + (bottom ? WindowRules::kSecondFieldLines * ptrdiff_t(v.windowPitch) : 0) +
                             r * 16 * step + c * 32 - (crop8 ? 16 : 0);
            }
        } else if constexpr (kHalfSize) {
            place.luma = v.windowPlanes[0] + r * 8 * v.windowPitch + c * 8;
            for (int k = 0; k < 2; ++k)
                place.chroma[k] = v.windowPlanes[1 + k] + r * 4 * v.windowChromaPitch + c * 4;
        } else {
            const int shift = crop8 ? WindowRules::kPlanarCropSamples : 0;
            place.luma = v.windowPlanes[0] + (bottom ? WindowRules::kSecondFieldLines * ptrdiff_t(v.windowPitch) : 0) +
                         r * 16 * step + c * 16 - shift;
            for (int k = 0; k < 2; ++k)
                place.chroma[k] = v.windowPlanes[1 + k] +
                                  (bottom ? WindowRules::kSecondFieldLines * ptrdiff_t(v.windowChromaPitch) : 0) +
                                  r * 8 * chromaStep + c * 8 - shift / 2;
        }
        return place;
    }

    // One packed line: the two 16-byte halves of a macroblock's 32 bytes,
    // placed as the half-macroblock crop asks.
    [[gnu::always_inline]] static inline void PackedLine(const Place& place, uint8_t* line, const uint8_t* y,
                                                         const uint8_t* cb, const uint8_t* cr)
    {
        if (place.first && place.last)
            return;  // the crop leaves nothing of a one-column window
        if (place.last) {
            Form::PackUyvy(line, y, cb, cr);
            return;
        }
        Form::PackUyvy(place.first ? line + 32 : line, y, cb, cr);
        Form::PackUyvy(line + 16, y + 8, cb + 4, cr + 4);
    }

    // A planar line of width samples under the half-macroblock crop.
    [[gnu::always_inline]] static inline void PlanarLine(const Place& place, uint8_t* out, const uint8_t* in,
                                                         int width, int cut)
    {
        if (place.first && place.last)
            return;
        if (place.first)
            std::memcpy(out + cut, in + cut, size_t(width - cut));
        else if (place.last)
            std::memcpy(out, in, size_t(width - cut));
        else
            std::memcpy(out, in, size_t(width));
    }

    // The window copy of one macroblock of an unfiltered group.
    [[gnu::always_inline]] static inline void Copy(const MpegSliceView& v, uint32_t flags, int32_t row,
                                                   int32_t column, const MpegMacroblockLines& m)
    {
        if constexpr (Group == int(MpegWindowGroup::None) || kFiltered) {
            return;
        } else {
            if (!Accepts(flags))
                return;
            const Place place = Position(v, flags, row, column);
            if (!place.inside)
                return;
            const int chromaShift = (flags & MpegSliceFlags::kChromaHalfHeight) ? 1 : 0;
            if constexpr (Group == int(MpegWindowGroup::Uyvy)) {
                for (int y = 0; y < 16; ++y) {
                    const ptrdiff_t c = m.step[1] * (y >> chromaShift);
                    PackedLine(place, place.luma + y * place.lumaStep, m.plane[0] + y * m.step[0], m.plane[1] + c,
                               m.plane[2] + c);
                }
            } else if constexpr (Group == int(MpegWindowGroup::UyvyHalf)) {
                for (int j = 0; j < 8; ++j) {
                    const ptrdiff_t c = m.step[1] * (chromaShift ? j : 2 * j);
                    Form::PackUyvyHalfWidth(place.luma + j * place.lumaStep, m.plane[0] + 2 * j * m.step[0],
                                            m.plane[1] + c, m.plane[2] + c);
                }
            } else if constexpr (Group == int(MpegWindowGroup::Planar)) {
                for (int y = 0; y < 16; ++y)
                    PlanarLine(place, place.luma + y * place.lumaStep, m.plane[0] + y * m.step[0], 16,
                               WindowRules::kPlanarCropSamples);
                for (int k = 0; k < 2; ++k)
                    for (int y = 0; y < 8; ++y)
                        PlanarLine(place, place.chroma[k] + y * place.chromaStep, m.plane[1 + k] + y * m.step[1 + k],
                                   8, WindowRules::kPlanarCropSamples / 2);
            } else if constexpr (Group == int(MpegWindowGroup::PlanarHalf)) {
                for (int j = 0; j < 8; ++j)
                    Form::HalveRows(place.luma + j * place.lumaStep, m.plane[0] + 2 * j * m.step[0],
                                    m.plane[0] + (2 * j + 1) * m.step[0], 8);
                for (int k = 0; k < 2; ++k)
                    for (int j = 0; j < 4; ++j)
                        Form::HalveRows(place.chroma[k] + j * place.chromaStep, m.plane[1 + k] + 2 * j * m.step[1 + k],
                                        m.plane[1 + k] + (2 * j + 1) * m.step[1 + k], 4);
            }
        }
    }

    // The two 16-byte halves of a packed window line as the crop places them;
    // stored right half first, so that in the last column the left one stays.
    struct Halves {
        uint8_t* left;
        uint8_t* right;
    };
    [[gnu::always_inline]] static inline Halves HalvesOf(const Place& place, uint8_t* line)
    {
        if (place.last)
            return {line, line};
        return {place.first ? line + 32 : line, line + 16};
    }

    [[gnu::always_inline]] static inline void PackHalves(const Halves& h, const uint8_t* y, const uint8_t* cb,
                                                         const uint8_t* cr)
    {
        Form::PackUyvy(h.right, y + 8, cb + 4, cr + 4);
        Form::PackUyvy(h.left, y, cb, cr);
    }

    // The in-window byte range of a planar line of width bytes under the crop.
    struct Range {
        int begin, count;
    };
    [[gnu::always_inline]] static inline Range RangeOf(const Place& place, int width)
    {
        const int cut = width == 16 ? WindowRules::kPlanarCropSamples : WindowRules::kPlanarCropSamples / 2;
        if (place.first)
            return {cut, width - cut};
        if (place.last)
            return {0, width - cut};
        return {0, width};
    }

    [[gnu::always_inline]] static inline void Filter(uint8_t* out, const uint8_t* a, const uint8_t* b,
                                                     const uint8_t* c, Range r)
    {
        Form::FilterRow(out + r.begin, a + r.begin, b + r.begin, c + r.begin, r.count);
    }

    // PlanarFiltered: each plane's lines filtered, its last line finished by
    // the macroblock below (line -1 of it), which reads the two lines above
    // from the plane or, in B kernels, from where this one left them raw in
    // the window (its last line in line 15 or 7, the one before in line 16 or 8).
    [[gnu::always_inline]] static inline void PlanarFilteredPlane(uint8_t* window, ptrdiff_t windowStep,
                                                                  const uint8_t* source, ptrdiff_t step, int lines,
                                                                  bool above, bool scratch, bool lineBelow, Range r)
    {
        auto line = [&](int y) { return source + y * step; };
        alignas(16) uint8_t saved[2][16];
        const uint8_t* previous = line(0);  // the line above the one being written
        if (above) {
            const uint8_t* twoAbove;
            if (scratch) {
                std::memcpy(saved[0] + r.begin, window - windowStep + r.begin, size_t(r.count));
                std::memcpy(saved[1] + r.begin, window + r.begin, size_t(r.count));
                previous = saved[0];
                twoAbove = saved[1];
            } else {
                previous = line(-1);
                twoAbove = line(-2);
            }
            Filter(window - windowStep, twoAbove, previous, line(0), r);
        }
        for (int y = 0; y < lines - 1; ++y) {
            Filter(window + y * windowStep, y == 0 ? previous : line(y - 1), line(y), line(y + 1), r);
        }
        if (scratch) {
            std::memcpy(window + (lines - 1) * windowStep + r.begin, line(lines - 1) + r.begin, size_t(r.count));
            if (lineBelow)
                std::memcpy(window + lines * windowStep + r.begin, line(lines - 2) + r.begin, size_t(r.count));
        }
    }

    [[gnu::always_inline]] static inline void CopyPlanarFiltered(const MpegSliceView& v, uint32_t flags, int32_t row,
                                                                 int32_t column, const MpegMacroblockLines& m)
    {
        if (!Accepts(flags))
            return;
        const Place place = Position(v, flags, row, column);
        if (!place.inside || (place.first && place.last))
            return;
        const bool above = row > v.windowCropY / 16;
        PlanarFilteredPlane(place.luma, place.lumaStep, m.plane[0], m.step[0], 16, above, m.scratch,
                            !place.noLineBelow, RangeOf(place, 16));
        for (int k = 0; k < 2; ++k)
            PlanarFilteredPlane(place.chroma[k], place.chromaStep, m.plane[1 + k], m.step[1 + k], 8, above,
                                m.scratch, !place.noLineBelow, RangeOf(place, 8));
    }

    // The luma bytes of a packed half, and the same half with its luma replaced.
    static inline void LumaOfHalf(const uint8_t* half, uint8_t* y)
    {
        for (int i = 0; i < 8; ++i)
            y[i] = half[2 * i + 1];
    }
    static inline void ReplaceLumaOfHalf(uint8_t* half, const uint8_t* y)
    {
        for (int i = 0; i < 8; ++i)
            half[2 * i + 1] = y[i];
    }

    // UyvyFiltered: the copy case by chroma format and the macroblock's
    // choice (1 4:2:2, 3 4:2:0, 5 and 7 the same filtered; 4:4:4 none).
    [[gnu::always_inline]] static inline void CopyUyvyFiltered(const MpegSliceView& v, uint32_t flags, int32_t row,
                                                               int32_t column, const MpegMacroblockLines& m,
                                                               bool filter)
    {
        const bool frame = (flags & MpegSliceFlags::kFramePicture) != 0;
        const uint32_t selector = ((flags >> 8) & 3u) + (filter && frame ? 4u : 0u);
        if (!(selector & 1u))
            return;
        const Place place = Position(v, flags, row, column);
        if (!place.inside || (place.first && place.last))
            return;
        const ptrdiff_t S = place.lumaStep;
        auto Y = [&](int y) { return m.plane[0] + y * m.step[0]; };
        auto C = [&](int c, int y) { return m.plane[c] + y * m.step[c]; };
        if (selector == 1 || selector == 3) {
            const int shift = selector == 3 ? 1 : 0;
            for (int y = 0; y < 16; ++y)
                PackHalves(HalvesOf(place, place.luma + y * S), Y(y), C(1, y >> shift), C(2, y >> shift));
            if (selector == 3 && !place.noLineBelow)
                std::memcpy(HalvesOf(place, place.luma + 16 * S).right, Y(14), 16);
            return;
        }
        alignas(16) uint8_t fy[16], fc[2][8];
        if (selector == 5) {
            // The line below line 15: a copy of the unit's chosen line, written below the macroblock.
            std::memcpy(m.plane[0] + 16 * m.step[0], Y(WindowRules::kFilteredLineBelowLast), 16);
            for (int c = 1; c < 3; ++c)
                std::memcpy(m.plane[c] + 16 * m.step[c], C(c, WindowRules::kFilteredLineBelowLast), 8);
            const int aboveLine = (m.scratch || m.firstPictureRow) ? 1 : -1;
            for (int y = 0; y < 16; ++y) {
                const int up = y == 0 ? aboveLine : y - 1;
                Form::FilterRow(fy, Y(up), Y(y), Y(y + 1), 16);
                for (int c = 0; c < 2; ++c)
                    Form::FilterRow(fc[c], C(1 + c, up), C(1 + c, y), C(1 + c, y + 1), 8);
                PackHalves(HalvesOf(place, place.luma + y * S), fy, fc[0], fc[1]);
            }
            return;
        }
        // Case 7, 4:2:0 filtered. Chroma first: line 6 stands below line 7.
        const bool above = row > v.windowCropY / 16;
        for (int c = 1; c < 3; ++c)
            std::memcpy(m.plane[c] + 8 * m.step[c], C(c, 6), 8);
        alignas(16) uint8_t chroma[2][8][8];
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < 8; ++j) {
                const int up = j > 0 ? j - 1 : (above && !m.scratch) ? -1 : 1;
                Form::FilterRow(chroma[c][j], C(1 + c, up), C(1 + c, j), C(1 + c, j + 1), 8);
            }
        // Luma: the macroblock above left its raw line 15 in window line -1 and
        // its raw line 14 at the right half of window line 0.
        alignas(16) uint8_t lineAbove[16], carry[16];
        const uint8_t* previous = Y(1);
        if (above) {
            const Halves up = HalvesOf(place, place.luma - S);
            LumaOfHalf(up.left, lineAbove);
            LumaOfHalf(up.right, lineAbove + 8);
            std::memcpy(carry, HalvesOf(place, place.luma).right, 16);
            Form::FilterRow(fy, carry, lineAbove, Y(0), 16);
            ReplaceLumaOfHalf(up.right, fy + 8);
            if (up.left <= up.right)
                ReplaceLumaOfHalf(up.left, fy);
            previous = lineAbove;
        }
        for (int y = 0; y < 15; ++y) {
            Form::FilterRow(fy, y == 0 ? previous : Y(y - 1), Y(y), Y(y + 1), 16);
            PackHalves(HalvesOf(place, place.luma + y * S), fy, chroma[0][y >> 1], chroma[1][y >> 1]);
        }
        PackHalves(HalvesOf(place, place.luma + 15 * S), Y(15), chroma[0][7], chroma[1][7]);
        std::memcpy(HalvesOf(place, place.luma + 16 * S).right, Y(14), 16);
    }
};
