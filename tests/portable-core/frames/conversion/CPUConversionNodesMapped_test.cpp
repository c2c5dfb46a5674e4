#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/CTestFrame.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

// Frames of another library stand in as type 6 here, mappable both ways.
const CMappableFrameTypeRegistration gMappableTestFrames(kFrameTypeCuda, kFrameSubtypeAny, 3);

CImageTraits Traits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    return traits;
}

size_t PlaneBytes(const CImageBufferSpec& spec)
{
    size_t total = 0;
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat); ++plane)
        total += static_cast<size_t>(spec.GetPlaneByteSize(plane));
    return total;
}

bool SamePixels(const CImageBufferSpec& x, const CImageBufferSpec& y)
{
    for (int plane = 0; plane < GetPlaneCount(x.mFormat.mPixelFormat); ++plane)
        if (std::memcmp(x.mPlanes[plane], y.mPlanes[plane], static_cast<size_t>(x.GetPlaneByteSize(plane))) != 0)
            return false;
    return true;
}

// Row padding is not written by a conversion: cleared before comparing.
void Clear(const CImageBufferSpec& spec)
{
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat); ++plane)
        std::memset(spec.mPlanes[plane], 0, static_cast<size_t>(spec.GetPlaneByteSize(plane)));
}

void Fill(const CImageBufferSpec& spec, uint8_t seed)
{
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat); ++plane)
        for (int64_t i = 0; i < spec.GetPlaneByteSize(plane); ++i)
            spec.mPlanes[plane][i] = static_cast<uint8_t>(seed + i * 5 + plane * 17);
}

class MappedCPUConversions : public ::testing::Test {
protected:
    CAbstractFramePtr MakeTestFrame(int32_t format, int32_t width, int32_t height)
    {
        return CAbstractFramePtr(new CTestFrame(
            CAbstractFrameSpec(kFrameTypeCuda, nullptr, Traits(format, width, height), kFrameMapModeReadWrite,
                               kFrameSubtypeDefault),
            mTestDevice));
    }
    CCountedPtr<CMemoryBufferFrame> MakeCPUFrame(int32_t format, int32_t width, int32_t height)
    {
        const CAbstractFramePtr frame = mHub->GetDeviceSet()->MakeFrame(
            CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), Traits(format, width, height),
                               kFrameMapModeReadWrite, kFrameSubtypeDefault));
        return frame ? frame.DynamicCast<CMemoryBufferFrame>() : nullptr;
    }
    // The frame's planes as a CPU view, for filling and checking.
    CImageBufferSpec MapFor(const CAbstractFramePtr& frame, CAbstractFrameMappedLock& lock)
    {
        AFResult hr = 0;
        lock = frame->Map(kFrameMapModeReadWrite, -1, &hr);
        EXPECT_EQ(hr, 0);
        return lock.mBuffer;
    }

    // Whether a tree was found whose chain is the one given.
    bool FoundChain(const std::string& chain) const
    {
        for (const CCapturingRelayLogger::Line& line : mLogger->GetLines())
            if (line.text.find(" shorthand=" + chain + " ") != std::string::npos)
                return true;
        return false;
    }

    CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger()};
    CTestCPUHubPtr mHub{new CTestCPUHub(mLogger)};
    CAbstractFrameDevicePtr mTestDevice{new CTestFrameDevice(kFrameTypeCuda)};
};

TEST_F(MappedCPUConversions, BlitsFromAndToAMappableFrame)
{
    QVBasicConverter direct(nullptr);
    const CImageConversionOptions options;

    // Mappable NV12 into a CPU BGRA frame.
    const CAbstractFramePtr mappable = MakeTestFrame(k420SemiPlanarUV, 64, 32);
    {
        CAbstractFrameMappedLock lock;
        Fill(MapFor(mappable, lock), 1);
    }
    const CCountedPtr<CMemoryBufferFrame> bgra = MakeCPUFrame(kBGRA, 64, 32);
    const CCountedPtr<CMemoryBufferFrame> expected = MakeCPUFrame(kBGRA, 64, 32);
    ASSERT_TRUE(bgra && expected);
    Clear(bgra->GetBufferSpec());
    Clear(expected->GetBufferSpec());
    const CAbstractFrameConversion open;
    ASSERT_EQ(mHub->GetConverter()->Convert(mappable, CAbstractFramePtr(bgra), open, nullptr, "from", nullptr), 0);
    {
        CAbstractFrameMappedLock lock;
        ASSERT_GT(direct.Convert(MapFor(mappable, lock), expected->GetBufferSpec(), options), 0);
    }
    EXPECT_TRUE(SamePixels(bgra->GetBufferSpec(), expected->GetBufferSpec()));

    // A CPU NV12 frame into a mappable BGRA frame.
    const CCountedPtr<CMemoryBufferFrame> nv12 = MakeCPUFrame(k420SemiPlanarUV, 64, 32);
    ASSERT_TRUE(nv12);
    Fill(nv12->GetBufferSpec(), 2);
    const CAbstractFramePtr target = MakeTestFrame(kBGRA, 64, 32);
    ASSERT_EQ(mHub->GetConverter()->Convert(CAbstractFramePtr(nv12), target, open, nullptr, "to", nullptr), 0);
    Clear(expected->GetBufferSpec());
    ASSERT_GT(direct.Convert(nv12->GetBufferSpec(), expected->GetBufferSpec(), options), 0);
    CAbstractFrameMappedLock lock;
    EXPECT_TRUE(SamePixels(MapFor(target, lock), expected->GetBufferSpec()));
    EXPECT_GT(PlaneBytes(expected->GetBufferSpec()), 0u);
    EXPECT_TRUE(FoundChain("AbstractToMemoryBlit(input)"));
    EXPECT_TRUE(FoundChain("MemoryToAbstractBlit(input)"));
}

TEST_F(MappedCPUConversions, AliasViewsAMappableFrameAsSlowMemory)
{
    const CAbstractFramePtr mappable = MakeTestFrame(kBGRA, 33, 17);
    CAbstractFrameConversion toView;
    toView.GetDest().mSpec = CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), Traits(kBGRA, 33, 17),
                                                kFrameMapModeReadWrite, kFrameSubtypeSlowMemory);
    auto* test = static_cast<CTestFrame*>(mappable.get());
    {
        CAbstractFramePtr view;
        ASSERT_EQ(mHub->GetConverter()->Convert(mappable, nullptr, toView, &view, "view", nullptr), 0);
        const CCountedPtr<CMemoryBufferFrame> memory = view ? view.DynamicCast<CMemoryBufferFrame>() : nullptr;
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->GetSpec().GetSubtype(), kFrameSubtypeSlowMemory);
        // The view holds the mapping while it lives.
        EXPECT_EQ(test->mMapCalls.load(), 1);
        EXPECT_EQ(test->mUnmapCalls.load(), 0);
    }
    EXPECT_TRUE(FoundChain("AbstractToMemoryAlias(input)"));
    EXPECT_EQ(test->mUnmapCalls.load(), 1);
}

} // namespace
