/*
 * Converts between five pixel formats in several sizes and layouts and compares the hub's
 * converter, byte for byte, with calling QVBasicConverter directly on the same input. Frames come
 * from a guard-paged device, so reads or writes past a block fault instead of passing unnoticed.
 * One test covers CPU frames on both sides, another puts a mappable frame of another type on one
 * side, and a third checks I420 to UYVY against libyuv. Destination and expected frames must start
 * with the same fill, because padding is compared too.
 */
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <gtest/gtest.h>
#include <libyuv.h>

#include <cstring>
#include <string>

#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"
#include "tests/support/frames/CGuardPagedMappableFrame.h"
#include "tests/support/frames/CGuardPagedMemoryBufferBlock.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/frames/CTestCPUHub.h"

namespace {

// Frames of another library stand in as type 5 here, mappable both ways.
const CMappableFrameTypeRegistration gMappableGuardedFrames(kFrameTypeDirect3D11, kFrameSubtypeAny, 3);

// Planes lie 16-byte aligned, so only a last plane whose size is a multiple
// of 16 ends right at the guard page; RowsTo16 pads rows and row counts so
// that every plane of every format here does.
enum class Layout { Plain, Padded, Cropped, RowsTo16 };

// Width and height are the visible image; the layout decides how much larger the allocation is.
struct SizeCase {
    int32_t width;
    int32_t height;
    Layout layout;
};

// Odd sizes, rows and row counts padded, and a decoder crop.
const SizeCase kSizes[] = {{34, 18, Layout::Plain}, {33, 17, Layout::Plain}, {31, 9, Layout::Padded},
                           {70, 38, Layout::Cropped}, {31, 9, Layout::RowsTo16}};

// The expected alias count in EveryPairEqualsTheImageConverter is sizes times formats, so adding
// an entry here or in kSizes changes it. FormatName needs a case for a new format as well, or
// messages show "?".
const int32_t kFormats[] = {k420SemiPlanarUV, k420Planar, k422YUYV, k422UYVY, kBGRA};

const char* FormatName(int32_t format)
{
    switch (format) {
    case k420SemiPlanarUV: return "NV12";
    case k420Planar: return "I420";
    case k422YUYV: return "YUY2";
    case k422UYVY: return "UYVY";
    case kBGRA: return "BGRA";
    }
    return "?";
}

// Plain leaves the allocation fields at their defaults. The other layouts alter only what their
// branch sets, and all four plane entries are filled whatever the format's plane count.
CImageTraits MakeTraits(int32_t format, const SizeCase& c)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = c.width;
    traits.mHeight = c.height;
    traits.mPixelAspectRatio = 1;
    if (c.layout == Layout::Padded)
        for (int plane = 0; plane < 4; ++plane) {
            // For 31x9 this gives 44x12. An I420 chroma plane is then 22 x 6 = 132 bytes, which is
            // not a multiple of 16, so slack remains before the guard page.
            traits.mPlaneAllocWidth[plane] = c.width + 13;
            traits.mPlaneAllocHeight[plane] = c.height + 3;
        }
    if (c.layout == Layout::RowsTo16)
        for (int plane = 0; plane < 4; ++plane) {
            // Fixed sizes, so the image must fit within 48x12. An I420 luma plane takes 48 x 12 =
            // 576 bytes and each chroma plane 24 x 6 = 144, all multiples of 16.
            traits.mPlaneAllocWidth[plane] = 48;
            traits.mPlaneAllocHeight[plane] = 12;
        }
    if (c.layout == Layout::Cropped) {
        traits.mFlags |= kImageFlagDecoderOverscan;
        traits.mGeometry.mOverscan = {16, 2, 8, 2};
    }
    return traits;
}

// Every byte of the frame's planes, so that a plane reaching past its
// block faults on the guard page.
void Fill(const CImageBufferSpec& spec, uint8_t seed);

// Relies on the declaration above, as the overload it calls is defined further down.
void Fill(const CMemoryBufferFrame& frame, uint8_t seed)
{
    Fill(frame.GetBufferSpec(), seed);
}

// Sizes come from x alone, so y must have the same format and layout. Whole planes are compared,
// padding included: a converter that writes into padding is caught, but only if both sides were
// filled alike beforehand.
bool SamePixels(const CImageBufferSpec& x, const CImageBufferSpec& y)
{
    for (int plane = 0; plane < GetPlaneCount(x.mFormat.mPixelFormat); ++plane)
        if (std::memcmp(x.mPlanes[plane], y.mPlanes[plane], static_cast<size_t>(x.GetPlaneByteSize(plane))) != 0)
            return false;
    return true;
}

bool SamePixels(const CMemoryBufferFrame& a, const CMemoryBufferFrame& b)
{
    return SamePixels(a.GetBufferSpec(), b.GetBufferSpec());
}

void Fill(const CImageBufferSpec& spec, uint8_t seed)
{
    // The value wraps modulo 256: seed 3, plane 1, byte 40 gives 3 + 280 + 31 = 314, stored as 58.
    // Since 7 is odd, a plane runs through all 256 values before repeating, and the plane term
    // shifts the pattern so that swapped planes show up. Seed 0 is a pattern as well, not a
    // cleared frame.
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat); ++plane)
        for (int64_t i = 0; i < spec.GetPlaneByteSize(plane); ++i)
            spec.mPlanes[plane][i] = static_cast<uint8_t>(seed + i * 7 + plane * 31);
}

class GuardPagedCPUConversions : public ::testing::Test {
protected:
    // Yields null when the device makes no frame or the frame is of another class, so callers
    // assert on the result before filling it.
    CCountedPtr<CMemoryBufferFrame> Make(int32_t format, const SizeCase& size)
    {
        const CAbstractFramePtr frame = mDevice->MakeFrame(CAbstractFrameSpec(
            kFrameTypeMemoryBuffer, GetCPUAdapterID(), MakeTraits(format, size), kFrameMapModeReadWrite,
            kFrameSubtypeDefault));
        return frame ? frame.DynamicCast<CMemoryBufferFrame>() : nullptr;
    }

    // Carries type 5 and no adapter, so the converter cannot treat it as a CPU memory frame and
    // has to go through its mapping.
    CAbstractFramePtr MakeMappable(int32_t format, const SizeCase& size)
    {
        return CAbstractFramePtr(new CGuardPagedMappableFrame(
            CAbstractFrameSpec(kFrameTypeDirect3D11, nullptr, MakeTraits(format, size), kFrameMapModeReadWrite,
                               kFrameSubtypeDefault),
            mOtherDevice));
    }
    // The mapped planes of a frame of another library, held by lock.
    static CImageBufferSpec Mapped(const CAbstractFramePtr& frame, CAbstractFrameMappedLock& lock)
    {
        AFResult hr = 0;
        lock = frame->Map(kFrameMapModeReadWrite, -1, &hr);
        EXPECT_EQ(hr, 0);
        return lock.mBuffer;
    }

    CTestCPUHubPtr mHub{new CTestCPUHub(nullptr)};
    CCountedPtr<CGuardPagedMemoryBufferDevice> mDevice{new CGuardPagedMemoryBufferDevice()};
    CAbstractFrameDevicePtr mOtherDevice{new CTestFrameDevice(kFrameTypeDirect3D11)};
};

TEST_F(GuardPagedCPUConversions, EveryPairEqualsTheImageConverter)
{
    // Serves as the reference: it writes into expected, while the hub's converter writes into
    // dest.
    QVBasicConverter direct(nullptr);
    const CImageConversionOptions options;
    int blits = 0;
    int aliases = 0;
    for (const SizeCase& size : kSizes)
        for (int32_t from : kFormats)
            for (int32_t to : kFormats) {
                const std::string what = std::string(FormatName(from)) + " -> " + FormatName(to) + " " +
                                         std::to_string(size.width) + "x" + std::to_string(size.height) +
                                         " layout " + std::to_string(static_cast<int>(size.layout));
                const CCountedPtr<CMemoryBufferFrame> source = Make(from, size);
                const CCountedPtr<CMemoryBufferFrame> dest = Make(to, size);
                const CCountedPtr<CMemoryBufferFrame> expected = Make(to, size);
                ASSERT_TRUE(source && dest && expected) << what;
                Fill(*source, 3);
                Fill(*dest, 0);
                Fill(*expected, 0);
                const CAbstractFrameConversion open;
                const AFResult hr = mHub->GetConverter()->Convert(CAbstractFramePtr(source), CAbstractFramePtr(dest),
                                                                  open, nullptr, nullptr, nullptr);
                if (from == to) {
                    // Equal traits: the destination shows the source's memory.
                    EXPECT_EQ(hr, 0) << what;
                    // Comparing addresses rather than pixels proves that nothing was copied. The
                    // fill given to dest no longer matters here.
                    EXPECT_EQ(dest->GetBufferSpec().mPlanes[0], source->GetBufferSpec().mPlanes[0]) << what;
                    ++aliases;
                    continue;
                }
                // A pair the image converter cannot do must also fail through the hub, with a
                // negative code, and is not counted as a blit.
                if (!direct.CanConvert(source->GetBufferSpec(), expected->GetBufferSpec(), options)) {
                    EXPECT_LT(hr, 0) << what;
                    continue;
                }
                // The two interfaces report success differently: the image converter with a
                // positive value, the hub's Convert with 0.
                ASSERT_GT(direct.Convert(source->GetBufferSpec(), expected->GetBufferSpec(), options), 0) << what;
                EXPECT_EQ(hr, 0) << what;
                EXPECT_TRUE(SamePixels(*dest, *expected)) << what;
                ++blits;
            }
    // Five sizes times five formats make 25 equal pairs. The remaining 100 may be skipped when
    // unsupported, so the lower bound on blits keeps the test from passing with hardly any
    // conversion compared.
    EXPECT_EQ(aliases, 25);
    EXPECT_GE(blits, 40);
}

TEST(GuardPagedLayouts, RowsTo16LeavesNoSlackBeforeTheGuardPage)
{
    for (int32_t format : kFormats) {
        const CImageTraits traits = MakeTraits(format, {31, 9, Layout::RowsTo16});
        int64_t planes = 0;
        for (int plane = 0; plane < GetPlaneCount(format); ++plane)
            planes += traits.GetPlaneByteSize(plane);
        // Equality means no alignment gap between planes and none after the last. For I420 that is
        // 576 + 144 + 144 = 864 bytes.
        EXPECT_EQ(static_cast<int64_t>(traits.GetAdjacentAllocationSize(4)), planes) << FormatName(format);
    }
}

TEST_F(GuardPagedCPUConversions, MappedFramesEqualTheImageConverter)
{
    QVBasicConverter direct(nullptr);
    const CImageConversionOptions options;
    const CAbstractFrameConversion open;
    int checked = 0;
    for (const SizeCase& size : kSizes)
        for (int32_t from : kFormats)
            for (int32_t to : kFormats) {
                const std::string what = std::string(FormatName(from)) + " -> " + FormatName(to) + " " +
                                         std::to_string(size.width) + "x" + std::to_string(size.height);
                // Used only for its spec in the CanConvert question; its pixels are never filled
                // or converted.
                const CCountedPtr<CMemoryBufferFrame> probe = Make(from, size);
                const CCountedPtr<CMemoryBufferFrame> expected = Make(to, size);
                ASSERT_TRUE(probe && expected) << what;
                // Equal formats are not set apart here: they are compared like other pairs
                // whenever the image converter accepts them.
                if (!direct.CanConvert(probe->GetBufferSpec(), expected->GetBufferSpec(), options))
                    continue;

                // From a mapped frame into a CPU frame.
                const CAbstractFramePtr mappedSource = MakeMappable(from, size);
                CImageBufferSpec sourcePlanes;
                {
                    // The inner scope drops the lock before Convert runs, so the converter does
                    // its own mapping. After it, sourcePlanes is no longer used.
                    CAbstractFrameMappedLock lock;
                    sourcePlanes = Mapped(mappedSource, lock);
                    Fill(sourcePlanes, 5);
                }
                const CCountedPtr<CMemoryBufferFrame> dest = Make(to, size);
                Fill(*dest, 0);
                Fill(*expected, 0);
                EXPECT_EQ(mHub->GetConverter()->Convert(mappedSource, CAbstractFramePtr(dest), open, nullptr, nullptr,
                                                        nullptr),
                          0)
                    << what;
                {
                    CAbstractFrameMappedLock lock;
                    // Maps the source again so that the reference reads the very bytes the hub's
                    // converter was given. The lock outlives the call that uses the planes.
                    ASSERT_GT(direct.Convert(Mapped(mappedSource, lock), expected->GetBufferSpec(), options), 0) << what;
                }
                EXPECT_TRUE(SamePixels(*dest, *expected)) << "from mapped " << what;

                // From a CPU frame into a mapped frame.
                const CCountedPtr<CMemoryBufferFrame> source = Make(from, size);
                Fill(*source, 9);
                const CAbstractFramePtr mappedDest = MakeMappable(to, size);
                {
                    CAbstractFrameMappedLock lock;
                    CImageBufferSpec planes = Mapped(mappedDest, lock);
                    Fill(planes, 0);
                }
                // The frame still holds the result of the first direction, so it is reset to the
                // pattern that mappedDest was given.
                Fill(*expected, 0);
                EXPECT_EQ(mHub->GetConverter()->Convert(CAbstractFramePtr(source), mappedDest, open, nullptr, nullptr,
                                                        nullptr),
                          0)
                    << what;
                ASSERT_GT(direct.Convert(source->GetBufferSpec(), expected->GetBufferSpec(), options), 0) << what;
                // Held to the end of the iteration, which keeps the mapped planes valid during the
                // comparison below.
                CAbstractFrameMappedLock lock;
                EXPECT_TRUE(SamePixels(Mapped(mappedDest, lock), expected->GetBufferSpec())) << "to mapped " << what;
                ++checked;
            }
    // Counts pairs that went through both directions, so unsupported pairs cannot quietly empty
    // the test.
    EXPECT_GE(checked, 60);
}

TEST_F(GuardPagedCPUConversions, I420ToUYVYEqualsLibyuv)
{
    // The padded case allocates 45x12 for a 32x9 image, which covers an odd row count together
    // with strides wider than the image.
    for (const SizeCase& size : {SizeCase{34, 18, Layout::Plain}, SizeCase{32, 9, Layout::Padded}}) {
        const CCountedPtr<CMemoryBufferFrame> source = Make(k420Planar, size);
        const CCountedPtr<CMemoryBufferFrame> dest = Make(k422UYVY, size);
        const CCountedPtr<CMemoryBufferFrame> expected = Make(k422UYVY, size);
        ASSERT_TRUE(source && dest && expected);
        Fill(*source, 9);
        Fill(*dest, 0);
        Fill(*expected, 0);
        const CAbstractFrameConversion open;
        ASSERT_EQ(mHub->GetConverter()->Convert(CAbstractFramePtr(source), CAbstractFramePtr(dest), open, nullptr,
                                                nullptr, nullptr),
                  0);
        const CImageBufferSpec& in = source->GetBufferSpec();
        const CImageBufferSpec& out = expected->GetBufferSpec();
        // Strides come from the specs, while width and height are the visible size, so libyuv
        // leaves the padding of expected at its fill, and dest must match there too.
        ASSERT_EQ(libyuv::I420ToUYVY(in.mPlanes[0], static_cast<int>(in.GetPlaneRowBytes(0)), in.mPlanes[1],
                                     static_cast<int>(in.GetPlaneRowBytes(1)), in.mPlanes[2],
                                     static_cast<int>(in.GetPlaneRowBytes(2)), out.mPlanes[0],
                                     static_cast<int>(out.GetPlaneRowBytes(0)), size.width, size.height),
                  0);
        EXPECT_TRUE(SamePixels(*dest, *expected)) << size.width << "x" << size.height;
    }
}

} // namespace
