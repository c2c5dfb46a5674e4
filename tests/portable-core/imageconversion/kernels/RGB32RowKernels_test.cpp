// The 32-bit channel swaps and RGB 5-6-5 to 32-bit RGB.
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

using KernelLevelTable::Kernel;
using KernelLevelTable::MakeTraits;
using KernelLevelTable::RunKernel;

using KernelLevelTable::kNoPadding;

// The tests below pick kernels by position: 0 to 3 are the swaps, 5 is RGB 5-6-5 to BGRA. Append
// new entries at the end, or adjust those indices too.
const Kernel kKernels[] = {
    {"VU_RGBA_BGRA", &VU_RGBA_BGRA, kRGBA, kBGRA, false, false, kQVStatusDone},
    {"VU_ARGB_BGRA", &VU_ARGB_BGRA, kARGB, kBGRA, false, false, kQVStatusDone},
    {"VU_ARGB_RGBA", &VU_ARGB_RGBA, kARGB, kRGBA, false, false, kQVStatusDone},
    {"VU_RGBA_ARGB", &VU_RGBA_ARGB, kRGBA, kARGB, false, false, kQVStatusDone},
    {"VU_RGB565_ARGB", &VU_RGB565_ARGB, kRGB565, kARGB, false, false, kQVStatusDone},
    {"VU_RGB565_BGRA", &VU_RGB565_BGRA, kRGB565, kBGRA, false, false, kQVStatusDone},
    {"VU_RGB565_RGBA", &VU_RGB565_RGBA, kRGB565, kRGBA, false, false, kQVStatusDone},
};

TEST(RGB32RowKernels, EveryVariantEqualsTheReference)
{
    KernelLevelTable::CheckEveryVariant(kKernels);
}

// Gives the four bytes in memory order, not as R, G, B, A. It steps 4 bytes a pixel, so it suits
// the 32-bit formats alone, and x and y are not checked against the image.
std::vector<uint8_t> Pixel(const CGuardPagedImage& image, int x, int y)
{
    const uint8_t* p = image.GetSpec().mPlanes[0] + y * image.GetSpec().GetPlaneRowBytes(0) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

TEST(RGB32RowKernels, SwapsPermuteBytes)
{
    // The loop below fills the picture as one run of 18 pixels, which needs rows of exactly 24
    // bytes.
    CGuardPagedImage argb(MakeTraits(kARGB, 6, 3, kNoPadding));
    for (int i = 0; i < 6 * 3; ++i) {
        // Four different bytes, so that no wrong permutation can pass: A 0x11, R 0x22, G 0x33, B
        // 0x44.
        const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
        for (int j = 0; j < 4; ++j)
            argb.GetPlane(0)[4 * i + j] = bytes[j];
    }
    CGuardPagedImage bgra(MakeTraits(kBGRA, 6, 3, kNoPadding));
    CGuardPagedImage rgba(MakeTraits(kRGBA, 6, 3, kNoPadding));
    RunKernel(kKernels[1], argb.GetSpec(), bgra.GetSpec());
    RunKernel(kKernels[2], argb.GetSpec(), rgba.GetSpec());
    // The last pixel of the last row. ARGB to BGRA reverses the four bytes; ARGB to RGBA rotates
    // them by one, which moves alpha to the end.
    EXPECT_EQ(Pixel(bgra, 5, 2), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(Pixel(rgba, 5, 2), (std::vector<uint8_t>{0x22, 0x33, 0x44, 0x11}));
}

// Each self-inverse swap applied twice, and the two rotations one after the
// other, give the source back.
TEST(RGB32RowKernels, SwapsUndoThemselvesOrEachOther)
{
    // Both are indices into kKernels.
    struct Case {
        int there, back;
    };
    // Kernels 0 and 1 are their own inverses, so their second run gets images in the opposite
    // formats to those their names give. Kernels 2 and 3 rotate one byte in opposite directions.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 2}}) {
        const Kernel& there = kKernels[c.there];
        // 37 pixels are no multiple of 4, 8 or 16, so a row does not end on a full vector.
        CGuardPagedImage source(MakeTraits(there.sourceFormat, 37, 5, kNoPadding));
        source.FillRandom(3);
        CGuardPagedImage middle(MakeTraits(there.destinationFormat, 37, 5, kNoPadding));
        CGuardPagedImage result(MakeTraits(there.sourceFormat, 37, 5, kNoPadding));
        RunKernel(there, source.GetSpec(), middle.GetSpec());
        RunKernel(kKernels[c.back], middle.GetSpec(), result.GetSpec());
        EXPECT_EQ(KernelLevelTable::RegionBytes(result, 37, 5), KernelLevelTable::RegionBytes(source, 37, 5))
            << there.name;
    }
}

TEST(RGB32RowKernels, RGB565FieldsMoveToTheTopOfTheirByte)
{
    struct Case {
        uint16_t word;
        uint8_t r, g, b;
    };
    // The low bits stay zero instead of repeating the high ones, so full white gives 248, 252,
    // 248. 0x8410 holds 16, 32, 16, which become 16 << 3, 32 << 2 and 16 << 3, all 128.
    const Case cases[] = {{0xFFFF, 248, 252, 248}, {0xF800, 248, 0, 0}, {0x07E0, 0, 252, 0},
                          {0x001F, 0, 0, 248},     {0x0000, 0, 0, 0},   {0x8410, 128, 128, 128}};
    CGuardPagedImage source(MakeTraits(kRGB565, 6, 1, kNoPadding));
    for (int i = 0; i < 6; ++i) {
        // The 16-bit pixel is stored low byte first.
        source.GetPlane(0)[2 * i] = static_cast<uint8_t>(cases[i].word);
        source.GetPlane(0)[2 * i + 1] = static_cast<uint8_t>(cases[i].word >> 8);
    }
    struct Alpha {
        uint32_t level;
        uint8_t byte;
    };
    // The alpha byte is the high byte of the 16-bit level, so 0xABCD and 0xAB00 both give 0xAB.
    // Level 0 stands for no level set and gives opaque 255.
    for (const Alpha& alpha : {Alpha{0xFFFF, 255}, Alpha{0xABCD, 0xAB}, Alpha{0xAB00, 0xAB}, Alpha{0, 255}}) {
        // The level is read from the source's flags, not the destination's. The assignment
        // replaces the flags MakeTraits set.
        source.GetSpec().mFlags = alpha.level << kImageFlagAlphaShift;
        CGuardPagedImage destination(MakeTraits(kBGRA, 6, 1, kNoPadding));
        ASSERT_EQ(RunKernel(kKernels[5], source.GetSpec(), destination.GetSpec()), kQVStatusDone);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Pixel(destination, i, 0), (std::vector<uint8_t>{cases[i].b, cases[i].g, cases[i].r, alpha.byte}))
                << std::hex << cases[i].word << " alpha level " << alpha.level;
    }
}

}  // namespace
