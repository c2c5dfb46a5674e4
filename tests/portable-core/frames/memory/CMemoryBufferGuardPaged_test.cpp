/*
 * Checks that CPU memory frames keep their planes inside the block behind them. Each table row is
 * turned into traits for one pixel format after another, and frames are built from those traits in
 * three ways. WriteEveryPlane then fills the full byte size of each plane, so an overrun hits the
 * block's guard page instead of passing unnoticed. A second test hands the frame a block one byte
 * short of the computed size and expects the constructor to throw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FrameCodes.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/support/frames/CGuardPagedMemoryBufferBlock.h"

namespace {

// Ways a picture's planes can be sized.
enum class Layout { Plain, Padded, AlignTo64, Overscan };

struct GuardCase {
    int32_t width;
    int32_t height;
    Layout layout;
};

// Odd sizes such as 33x17 and 3x3 have no whole half, so formats with subsampled planes must round
// their plane sizes.
const GuardCase kGuardCases[] = {
    {8, 2, Layout::Plain},   {33, 17, Layout::Plain},     {31, 9, Layout::Padded},
    {35, 7, Layout::AlignTo64}, {70, 38, Layout::Overscan}, {3, 3, Layout::Plain},
};

const char* LayoutName(Layout layout)
{
    switch (layout) {
    case Layout::Plain: return "Plain";
    case Layout::Padded: return "Padded";
    case Layout::AlignTo64: return "AlignTo64";
    case Layout::Overscan: return "Overscan";
    }
    return "?";
}

CImageTraits MakeTraits(int32_t format, const GuardCase& c)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = c.width;
    traits.mHeight = c.height;
    switch (c.layout) {
    case Layout::Plain: break;
    case Layout::Padded:
        // All four slots get the same figures whatever the format's plane count: the 31x9 case
        // gives 44x12 in each.
        for (int plane = 0; plane < 4; ++plane) {
            traits.mPlaneAllocWidth[plane] = c.width + 13;
            traits.mPlaneAllocHeight[plane] = c.height + 3;
        }
        break;
    case Layout::AlignTo64: traits.mFlags |= kImageFlagAlignTo64; break;
    case Layout::Overscan:
        traits.mFlags |= kImageFlagDecoderOverscan;
        // The four margins all differ, so mixing up two sides changes the result. With them the
        // 70x38 case spans 70 + 17 + 9 = 96 columns and 38 + 3 + 2 = 43 rows.
        traits.mGeometry.mOverscan.mLeft = 17;
        traits.mGeometry.mOverscan.mRight = 9;
        traits.mGeometry.mOverscan.mTop = 3;
        traits.mGeometry.mOverscan.mBottom = 2;
        break;
    }
    return traits;
}

CAbstractFrameSpec CPUSpec(const CImageTraits& traits)
{
    return CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), traits, kFrameMapModeReadWrite,
                              kFrameSubtypeDefault);
}

// Writes every byte each plane's traits describe; a byte past the block
// faults on its guard page. Also checks that the planes stay in the block.
void WriteEveryPlane(const CMemoryBufferFrame& frame, const std::string& where)
{
    const CImageBufferSpec& buffer = frame.GetBufferSpec();
    // A failing ASSERT leaves this function and not the calling test, so the caller still goes on
    // to its next form.
    ASSERT_TRUE(frame.GetBlock()) << where;
    uint8_t* const begin = frame.GetBlock()->GetAddress();
    uint8_t* const end = begin + frame.GetBlock()->GetSize();
    for (int plane = 0; plane < GetPlaneCount(buffer.mFormat.mPixelFormat); ++plane) {
        const int64_t size = buffer.GetPlaneByteSize(plane);
        ASSERT_GT(size, 0) << where << " plane " << plane;
        ASSERT_NE(buffer.mPlanes[plane], nullptr) << where << " plane " << plane;
        ASSERT_GE(buffer.mPlanes[plane], begin) << where << " plane " << plane;
        // Checked before the memset, so a plane that reaches past the block is reported with its
        // format and form rather than ending the run with a fault.
        ASSERT_LE(buffer.mPlanes[plane] + size, end) << where << " plane " << plane;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.mPlanes[plane]) % 16, 0u) << where << " plane " << plane;
        std::memset(buffer.mPlanes[plane], 0x5A, static_cast<size_t>(size));
    }
}

class GuardPagedFrameTest : public testing::TestWithParam<GuardCase> {};

TEST_P(GuardPagedFrameTest, EveryFormatAndFormStaysInsideItsBlock)
{
    const GuardCase& c = GetParam();
    const CCountedPtr<CGuardPagedMemoryBufferDevice> device(new CGuardPagedMemoryBufferDevice());
    // The loop relies on the format codes from k420Planar to kLuma8 being consecutive, as does the
    // block count at the end.
    for (int32_t format = k420Planar; format <= kLuma8; ++format) {
        const CImageTraits traits = MakeTraits(format, c);
        const std::string where = "format " + std::to_string(format);

        // Form 1: the device makes the block.
        const CMemoryBufferFramePtr made(new CMemoryBufferFrame(device, CPUSpec(traits)));
        WriteEveryPlane(*made, where + " form 1");

        // Form 2: a pooled frame of a store over the device.
        const CAbstractFrameStorePtr store(new CAbstractFrameStore(device, CPUSpec(traits)));
        const CAbstractFramePtr pooled = store->AcquireFrame(true);
        const auto* pooledFrame = dynamic_cast<const CMemoryBufferFrame*>(pooled.get());
        ASSERT_NE(pooledFrame, nullptr) << where;
        WriteEveryPlane(*pooledFrame, where + " form 2");

        // Form 3: a block of exactly the size the traits need.
        const uint32_t size = traits.GetAdjacentAllocationSize(device->GetAlignmentBitsForPlanes());
        // The block takes an int, so the unsigned size has to fit one before the cast.
        ASSERT_LT(size, 0x7FFFFFFFu) << where;
        const CMemoryBufferBlockPtr block(new CGuardPagedMemoryBufferBlock(static_cast<int>(size)));
        const CMemoryBufferFramePtr over(new CMemoryBufferFrame(traits, block, device, kFrameMapModeReadWrite));
        // The frame must use the block it was given and not have the device make another.
        EXPECT_EQ(over->GetBlock(), block) << where;
        WriteEveryPlane(*over, where + " form 3");
    }
    // Forms 1 and 2 cost one device block per format. Form 3 builds its block directly, so it must
    // not add to the count.
    EXPECT_EQ(device->mBlocksMade, 2 * (kLuma8 - k420Planar + 1));
}

TEST_P(GuardPagedFrameTest, BlockTooSmallForItsTraitsIsRefused)
{
    const GuardCase& c = GetParam();
    const CCountedPtr<CGuardPagedMemoryBufferDevice> device(new CGuardPagedMemoryBufferDevice());
    for (int32_t format = k420Planar; format <= kLuma8; ++format) {
        const CImageTraits traits = MakeTraits(format, c);
        const uint32_t size = traits.GetAdjacentAllocationSize(device->GetAlignmentBitsForPlanes());
        const CMemoryBufferBlockPtr block(new CGuardPagedMemoryBufferBlock(static_cast<int>(size) - 1));
        // If the constructor returned, the temporary pointer would take the frame and ThrownCode
        // would give 0, which fails the comparison.
        EXPECT_EQ(ThrownCode([&] { CMemoryBufferFramePtr(new CMemoryBufferFrame(traits, block, device,
                                                                                  kFrameMapModeReadWrite)); }),
                  kNoxResultGenericFailure)
            << "format " << format;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GuardPagedFrameTest, testing::ValuesIn(kGuardCases),
                         [](const testing::TestParamInfo<GuardCase>& info) {
                             // Gives names such as Padded31x9. GoogleTest needs them unique, so
                             // two rows must not share both layout and size.
                             return std::string(LayoutName(info.param.layout)) + std::to_string(info.param.width) +
                                    "x" + std::to_string(info.param.height);
                         });

}  // namespace
