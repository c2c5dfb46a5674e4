#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The window outputs of the slice kernels, written once for the MPEG video
// units: after each macroblock its samples are copied, cropped, into the
// window of the kernel's group (1 none, 2 packed 4:2:2, 3 the same filtered,
// 4 packed at half size, 5 planar 4:2:0, 6 the same filtered, 7 planar at
// half size). Rules holds what the units differ in.
enum class MpegWindowGroup { None = 1, Uyvy, UyvyFiltered, UyvyHalf, Planar, PlanarFiltered, PlanarHalf };

// The lines of one reconstructed macroblock: the picture planes (the field's
// lines in a field picture) or the B kernels' scratch.
struct MpegMacroblockLines {
    const uint8_t* plane[3];
    ptrdiff_t step[3];
};

template <class Form, class Rules, int Group>
struct TMpegWindowStage {
    static constexpr bool kHalfSize = Group == int(MpegWindowGroup::UyvyHalf) || Group == int(MpegWindowGroup::PlanarHalf);
    static constexpr bool kPacked = Group >= 2 && Group <= 4;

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
        place.first = crop8 && column == cx;
        place.last = crop8 && column == v.mbWidth - cx - 1;
        const ptrdiff_t step = ptrdiff_t(v.windowPitch) * (frame ? 1 : 2);
        const ptrdiff_t chromaStep = ptrdiff_t(v.windowChromaPitch) * (frame ? 1 : 2);
        const ptrdiff_t r = row - cy, c = column - cx;
        place.lumaStep = kHalfSize ? v.windowPitch : step;
        place.chromaStep = kHalfSize ? v.windowChromaPitch : chromaStep;
        if constexpr (kPacked) {
            if constexpr (kHalfSize) {
                place.luma = v.windowPlanes[0] + r * 8 * v.windowPitch + c * 16;
            } else {
                place.luma = v.windowPlanes[0] + (bottom ? Rules::kSecondFieldLines * ptrdiff_t(v.windowPitch) : 0) +
                             r * 16 * step + c * 32 - (crop8 ? 16 : 0);
            }
        } else if constexpr (kHalfSize) {
            place.luma = v.windowPlanes[0] + r * 8 * v.windowPitch + c * 8;
            for (int k = 0; k < 2; ++k)
                place.chroma[k] = v.windowPlanes[1 + k] + r * 4 * v.windowChromaPitch + c * 4;
        } else {
            const int shift = crop8 ? Rules::kPlanarCropSamples : 0;
            place.luma = v.windowPlanes[0] + (bottom ? Rules::kSecondFieldLines * ptrdiff_t(v.windowPitch) : 0) +
                         r * 16 * step + c * 16 - shift;
            for (int k = 0; k < 2; ++k)
                place.chroma[k] = v.windowPlanes[1 + k] +
                                  (bottom ? Rules::kSecondFieldLines * ptrdiff_t(v.windowChromaPitch) : 0) +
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
        if constexpr (Group == int(MpegWindowGroup::None)) {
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
                               Rules::kPlanarCropSamples);
                for (int k = 0; k < 2; ++k)
                    for (int y = 0; y < 8; ++y)
                        PlanarLine(place, place.chroma[k] + y * place.chromaStep, m.plane[1 + k] + y * m.step[1 + k],
                                   8, Rules::kPlanarCropSamples / 2);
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
};
