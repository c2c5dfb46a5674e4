#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/frames/FrameTestSpecs.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

// The image converter answers the pixel aspect ratio it produced, so frames
// that it fills need one.
CAbstractFrameSpec MakeCPUSpec(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits = MakeTestTraits(format, width, height);
    traits.mPixelAspectRatio = 1;
    return CAbstractFrameSpec(kFrameTypeMemoryBuffer, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
}

CCountedPtr<CMemoryBufferFrame> MakeCPUFrame(const CTestCPUHub& hub, int32_t format, int32_t width, int32_t height)
{
    const CAbstractFramePtr frame = hub.GetDeviceSet()->MakeFrame(MakeCPUSpec(format, width, height));
    return frame ? frame.DynamicCast<CMemoryBufferFrame>() : nullptr;
}

void Fill(const CMemoryBufferFrame& frame, uint32_t seed)
{
    const CImageBufferSpec& spec = frame.GetBufferSpec();
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat); ++plane) {
        const int64_t size = spec.GetPlaneByteSize(plane);
        for (int64_t i = 0; i < size; ++i) {
            seed = seed * 1664525u + 1013904223u;
            spec.mPlanes[plane][i] = static_cast<uint8_t>(seed >> 24);
        }
    }
}

// Row padding is not written by a conversion: cleared before comparing.
void Clear(const CMemoryBufferFrame& frame)
{
    const CImageBufferSpec& spec = frame.GetBufferSpec();
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat); ++plane)
        std::memset(spec.mPlanes[plane], 0, static_cast<size_t>(spec.GetPlaneByteSize(plane)));
}

bool SamePixels(const CMemoryBufferFrame& a, const CMemoryBufferFrame& b)
{
    const CImageBufferSpec& x = a.GetBufferSpec();
    const CImageBufferSpec& y = b.GetBufferSpec();
    for (int plane = 0; plane < GetPlaneCount(x.mFormat.mPixelFormat); ++plane)
        if (x.GetPlaneByteSize(plane) != y.GetPlaneByteSize(plane) ||
            std::memcmp(x.mPlanes[plane], y.mPlanes[plane], static_cast<size_t>(x.GetPlaneByteSize(plane))) != 0)
            return false;
    return true;
}

CAbstractFrameConversion Between(const CAbstractFrameSpec& source, const CAbstractFrameSpec& dest)
{
    return CAbstractFrameConversion(CAbstractFrameConversionSource(kFrameAliasModeAliasOrBlit, source, nullptr),
                                    CAbstractFrameConversionDest(kFrameOpModeAssign, dest, nullptr),
                                    CImageConversionOptions());
}

class CPUConversionNodes : public ::testing::Test {
protected:
    CTestCPUHubPtr mHub{new CTestCPUHub(nullptr)};
    const CAbstractFrameConverterPtr& mConverter = mHub->GetConverter();
};

TEST_F(CPUConversionNodes, FactoriesChosenForCPUConversions)
{
    const CAbstractFrameSpec bgra = MakeTestSpec(kFrameTypeMemoryBuffer, kBGRA, 64, 32);
    const CAbstractFrameSpec nv12 = MakeTestSpec(kFrameTypeMemoryBuffer, k420SemiPlanarUV, 64, 32);
    struct Case {
        const char* what;
        CAbstractFrameConversion conversion;
        const char* factory;
        int32_t cost;
    };
    CAbstractFrameConversion deinterlace = Between(nv12, bgra);
    deinterlace.mOptions.mScalingMode = kScalingDeinterlace;
    CAbstractFrameConversion resample = Between(nv12, MakeTestSpec(kFrameTypeMemoryBuffer, kBGRA, 32, 16));
    resample.mOptions.mScalingMode = kResampleHigh;
    const Case cases[] = {
        {"same traits", Between(bgra, bgra), "MemoryToMemoryAlias", 1},
        {"a format change", Between(nv12, bgra), "MemoryToMemoryBlit", 100},
        {"deinterlacing", deinterlace, "MemoryToMemoryBlit", 130},
        {"resampling with a format change", resample, "<none>", 0},
    };
    for (const Case& c : cases) {
        int32_t cost = 0;
        const CAbstractFrameConversionNodeFactory* found =
            CAbstractFrameConversionNodeFactory::FindSingleStep(c.conversion, mConverter.get(), &cost);
        EXPECT_STREQ(found ? found->GetName() : "<none>", c.factory) << c.what;
        EXPECT_EQ(cost, c.cost) << c.what;
    }
}

TEST_F(CPUConversionNodes, MemoryToMemoryFactoriesShareOneBucket)
{
    const uint32_t hash = CAbstractFrameConversionNodeFactory::HashKey(2, 2, 0, 0);
    EXPECT_EQ(hash % CAbstractFrameConversionNodeFactory::kBucketCount, 6281u);
    int aliases = 0;
    int blits = 0;
    for (const CAbstractFrameConversionNodeFactory* f = CAbstractFrameConversionNodeFactory::GetBucketHead(6281); f;
         f = f->GetNext()) {
        aliases += std::string(f->GetName()) == "MemoryToMemoryAlias" ? 1 : 0;
        blits += std::string(f->GetName()) == "MemoryToMemoryBlit" ? 1 : 0;
    }
    EXPECT_EQ(aliases, 2);
    EXPECT_EQ(blits, 6);
    // The mapping factories share the catch-all bucket.
    int mapping = 0;
    for (const CAbstractFrameConversionNodeFactory* f = CAbstractFrameConversionNodeFactory::GetBucketHead(1); f;
         f = f->GetNext())
        mapping += std::string(f->GetName()).find("Abstract") != std::string::npos ? 1 : 0;
    EXPECT_EQ(mapping, 10);
}

TEST_F(CPUConversionNodes, BlitEqualsTheImageConverter)
{
    const CCountedPtr<CMemoryBufferFrame> source = MakeCPUFrame(*mHub, k420SemiPlanarUV, 66, 50);
    const CCountedPtr<CMemoryBufferFrame> dest = MakeCPUFrame(*mHub, kBGRA, 66, 50);
    const CCountedPtr<CMemoryBufferFrame> expected = MakeCPUFrame(*mHub, kBGRA, 66, 50);
    ASSERT_TRUE(source && dest && expected);
    Fill(*source, 7);
    Clear(*dest);
    Clear(*expected);
    CCountedPtr<CCapturingRelayLogger> why(new CCapturingRelayLogger());
    QVBasicConverter direct(why);
    ASSERT_GT(direct.Convert(source->GetBufferSpec(), expected->GetBufferSpec(), CImageConversionOptions()), 0)
        << (why->GetLines().empty() ? std::string() : why->GetLines()[0].text);

    const CAbstractFrameConversion open;
    EXPECT_EQ(mConverter->Convert(source, dest, open, nullptr, "blit", nullptr), 0);
    EXPECT_TRUE(SamePixels(*dest, *expected));
}

TEST_F(CPUConversionNodes, AliasSharesTheSourcePixels)
{
    const CCountedPtr<CMemoryBufferFrame> source = MakeCPUFrame(*mHub, kBGRA, 64, 32);
    const CCountedPtr<CMemoryBufferFrame> dest = MakeCPUFrame(*mHub, kBGRA, 64, 32);
    ASSERT_TRUE(source && dest);
    const CAbstractFrameConversion open;
    EXPECT_EQ(mConverter->Convert(source, dest, open, nullptr, "alias", nullptr), 0);
    EXPECT_EQ(dest->GetBufferSpec().mPlanes[0], source->GetBufferSpec().mPlanes[0]);
}

TEST_F(CPUConversionNodes, ResampleWithAFormatChangeSplits)
{
    const CCountedPtr<CMemoryBufferFrame> source = MakeCPUFrame(*mHub, k420SemiPlanarUV, 1920, 1080);
    const CCountedPtr<CMemoryBufferFrame> dest = MakeCPUFrame(*mHub, k422UYVY, 1280, 720);
    ASSERT_TRUE(source && dest);
    Fill(*source, 3);
    CAbstractFrameConversion conversion;
    conversion.mOptions.mScalingMode = kResampleHigh;
    EXPECT_EQ(mConverter->Convert(source, dest, conversion, nullptr, "resample", nullptr), 0);

    CAbstractFrameConversion completed = Between(source->GetSpec(), dest->GetSpec());
    completed.mOptions.mScalingMode = kResampleHigh;
    completed.GetDest().mOperation = kFrameOpModeAssignOrConstruct;
    completed.GetSource().mAliasMode = kFrameAliasModeAliasOrBlit;
    const CAbstractConversionTreePtr tree = mConverter->GetConversionTree(completed, 4, "resample");
    ASSERT_NE(tree, nullptr);
    CLogText path;
    EXPECT_EQ(tree->GetRootNode()->PrintPath(path), 2) << path.GetText();
}

// Packed 4:2:2 pictures are never resampled, and no kernel goes from one
// packed 4:2:2 layout to the other; the search tries no formats but the two
// ends', so such conversions have no tree and Convert answers not
// implemented, leaving the destination as it was.
TEST_F(CPUConversionNodes, PackedFourTwoTwoIsReachedOnlyThroughAnotherEnd)
{
    struct Case {
        int32_t from;
        int32_t to;
        int32_t toWidth;
        int32_t scaling;
        int steps; // 0: no tree
    };
    const Case cases[] = {
        {k422YUYV, k422UYVY, 1280, kResampleHigh, 0},
        {k422YUYV, k422UYVY, 1920, kScalingAuto, 0},
        {k422YUYV, k422YUYV, 1280, kResampleHigh, 0},
        {k422UYVY, k422UYVY, 1280, kResampleHigh, 0},
        {k422YUYV, k420SemiPlanarUV, 1280, kResampleHigh, 2},
        {k420SemiPlanarUV, k422YUYV, 1280, kResampleHigh, 2},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.from) + " -> " + std::to_string(c.to) + " at " +
                                 std::to_string(c.toWidth) + ", scaling " + std::to_string(c.scaling);
        const CCountedPtr<CMemoryBufferFrame> source = MakeCPUFrame(*mHub, c.from, 1920, 1080);
        const CCountedPtr<CMemoryBufferFrame> dest = MakeCPUFrame(*mHub, c.to, c.toWidth, c.toWidth * 9 / 16);
        ASSERT_TRUE(source && dest) << what;
        Fill(*source, 5);
        Fill(*dest, 9);
        const CCountedPtr<CMemoryBufferFrame> before = MakeCPUFrame(*mHub, c.to, c.toWidth, c.toWidth * 9 / 16);
        Fill(*before, 9);

        CAbstractFrameConversion conversion;
        conversion.mOptions.mScalingMode = c.scaling;
        const AFResult result = mConverter->Convert(source, dest, conversion, nullptr, "packed", nullptr);
        CAbstractFrameConversion completed = Between(source->GetSpec(), dest->GetSpec());
        completed.mOptions.mScalingMode = c.scaling;
        completed.GetDest().mOperation = kFrameOpModeAssignOrConstruct;
        completed.GetSource().mAliasMode = kFrameAliasModeAliasOrBlit;
        const CAbstractConversionTreePtr tree = mConverter->GetConversionTree(completed, 4, "packed");
        if (c.steps == 0) {
            EXPECT_EQ(static_cast<uint32_t>(result), 0x80004001u) << what;
            EXPECT_EQ(tree, nullptr) << what;
            EXPECT_TRUE(SamePixels(*dest, *before)) << what;
            continue;
        }
        EXPECT_EQ(result, 0) << what;
        ASSERT_NE(tree, nullptr) << what;
        CLogText path;
        EXPECT_EQ(tree->GetRootNode()->PrintPath(path), c.steps) << what << ": " << path.GetText();
    }
}

} // namespace
