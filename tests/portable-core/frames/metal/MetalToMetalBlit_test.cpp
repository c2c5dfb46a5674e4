/*
 * Exercises the same-format Metal blit through its node and its factory. The fixture makes frames
 * on a software GPU, Run performs one conversion and waits for the queue, and the tests compare
 * texel rectangles read back with Region. Fill writes counters from a seed, so a copied byte can
 * be told from one that was left alone. Refused conversions are judged by result code, log line
 * and unchanged copy count, and the factory by the cost it returns.
 */
#include "portable-core/frames/metal/MetalToMetalBlit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/metal/CMetalCompletionHandler.h"
#include "portable-core/frames/metal/MetalSpanModifiers.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/frames/CTestCPUHub.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace metaltest;

// Both literals exceed the largest signed 32-bit value, so they are cast to the result type, in
// which failures are negative.
constexpr AFResult kIncongruent = static_cast<AFResult>(0x8BF5000F);
constexpr AFResult kInvalidArgument = static_cast<AFResult>(0x80070057);

CImageTraits Traits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    return traits;
}

// Without an adapter the spec names no GPU, which matters to the factory: it refuses a pair in
// which neither side names one.
CAbstractFrameSpec MetalSpec(const CImageTraits& traits, const CCountedPtr<CAbstractAdapterID>& adapter = nullptr)
{
    return CAbstractFrameSpec(kFrameTypeMetal, adapter, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
}

// Every texel byte of every plane from a counter, so that each byte tells
// where it came from.
void Fill(const CMetalFrame& frame, uint8_t seed)
{
    for (int p = 0; p < frame.textures.GetCount(); ++p) {
        MTLTexture& texture = *frame.textures[p].get();
        // Planes start 37 apart, so with seed 1 plane 1 begins at 38, and equal offsets in
        // neighbouring planes hold different bytes. The counter wraps to 0 after 255.
        uint8_t value = static_cast<uint8_t>(seed + 37 * p);
        const size_t rowBytes = texture.GetBytesPerRow();
        for (NSUInteger y = 0; y < texture.height(); ++y)
            for (size_t x = 0; x < rowBytes; ++x)
                texture.GetBytes()[y * rowBytes + x] = value++;
    }
}

// The bytes of a texel rectangle of one plane.
std::vector<uint8_t> Region(const CMetalFrame& frame, int plane, NSUInteger x, NSUInteger y, NSUInteger width,
                            NSUInteger height)
{
    const MTLTexture& texture = *frame.textures[plane].get();
    const size_t texel = MTLPixelFormatBytesPerPixel(texture.pixelFormat());
    // The rows are packed without padding, so regions of textures with different row strides can
    // be compared directly. A 48 by 32 region of four-byte texels gives 48 * 32 * 4 = 6144 bytes.
    // Position and size count texels of the plane itself, so chroma callers pass halved values.
    std::vector<uint8_t> bytes(width * height * texel);
    texture.getBytes(bytes.data(), width * texel, MTLRegion{{x, y, 0}, {width, height, 1}}, 0);
    return bytes;
}

// Holds what a blit needs for one test. The order of the members matters: the environment comes
// first, so devices and library are in place before mDevice is made and go away after it, and the
// logger precedes the hub and the device that receive it.
class MetalBlit : public ::testing::Test {
protected:
    CMetalFramePtr Make(const CMetalFrameDevicePtr& device, const CImageTraits& traits) const
    {
        const CAbstractFramePtr frame = device->MakeFrame(MetalSpec(traits));
        // A device that cannot make the frame leads to a null pointer here, which callers can
        // test, rather than to a cast on null.
        return frame ? frame.DynamicCast<CMetalFrame>() : CMetalFramePtr();
    }
    // Takes the conversion from the specs of the frames themselves, so both have to be Metal
    // frames and not null. The destination is passed by value, so the caller's pointer stays as it
    // was whatever Perform does with its argument.
    AFResult Run(const CAbstractFramePtr& source, CAbstractFramePtr destination,
                 const CImageConversionOptions& options = CImageConversionOptions())
    {
        const CMetalFramePtr from = source.DynamicCast<CMetalFrame>();
        const CMetalFramePtr to = destination.DynamicCast<CMetalFrame>();
        const CAbstractFrameConversion conversion(
            CAbstractFrameConversionSource(kFrameAliasModeBlit, from->GetSpec(), nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign, to->GetSpec(), nullptr), options, 0);
        // The node is built directly and the factory's cost check is skipped. That lets the tests
        // hand Perform pairs that the factory would turn down, such as frames on two GPUs.
        const CAbstractFrameConversionNodePtr node =
            CAbstractFrameConversionNodePtr(new MetalToMetalBlit({&conversion, 35, nullptr, nullptr}, &mFactory));
        CAbstractFrameConversionRunState state(&conversion, mHub->GetConverter());
        const AFResult hr = node->Perform(state, source, destination, 0);
        // Perform returns once the work is committed; without this wait the tests could read the
        // destination before the copy has run.
        MTLSoftwareGPUTesting::WaitUntilIdle();
        return hr;
    }

    ScopedMetalEnvironment mEnvironment;
    const CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger};
    CTestCPUHubPtr mHub{new CTestCPUHub(mLogger)};
    const CMetalFrameDevicePtr mDevice = MakeMetalDevice(kGPU1, mLogger);
    const MetalToMetalBlitFactory& mFactory = Registered();

    // Finds the registered factory instead of creating one. The source names a GPU because the
    // factory gives no cost otherwise, and the static_cast relies on this conversion, BGRA to BGRA
    // at one size, selecting MetalToMetalBlit.
    static const MetalToMetalBlitFactory& Registered()
    {
        const CAbstractFrameConversion conversion(
            CAbstractFrameConversionSource(kFrameAliasModeBlit, MetalSpec(Traits(kBGRA, 16, 16), MakeAdapter(kGPU1)),
                                           nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign, MetalSpec(Traits(kBGRA, 16, 16)), nullptr),
            CImageConversionOptions(), 0);
        const CAbstractFrameConversionNodeFactory* factory =
            CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, nullptr, nullptr);
        EXPECT_NE(factory, nullptr);
        return *static_cast<const MetalToMetalBlitFactory*>(factory);
    }
};

TEST_F(MetalBlit, CopiesEveryPlaneByteForByte)
{
    ASSERT_TRUE(AreMetalConversionNodesRegistered());
    struct Case {
        int32_t format;
        // The picture's texels per plane (the textures carry spare rows).
        NSUInteger sizes[3][2];
    };
    // At 64 by 32 the 4:2:0 format has one chroma plane halved both ways, 32 by 16, while 4:2:2
    // has two planes halved in width only, 32 by 32. The zero entries fill up the array and are
    // not read, as the loop below stops at the frame's texture count.
    const Case cases[] = {
        {k420SemiPlanarUV, {{64, 32}, {32, 16}, {0, 0}}},
        {k422Planar, {{64, 32}, {32, 32}, {32, 32}}},
        {kBGRA, {{64, 32}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const int32_t format = c.format;
        SCOPED_TRACE(format);
        const CMetalFramePtr source = Make(mDevice, Traits(format, 64, 32));
        const CMetalFramePtr dest = Make(mDevice, Traits(format, 64, 32));
        ASSERT_TRUE(source && dest);
        // Seeds 1 and 200 make bytes at the same offset differ by 199, so equal regions can only
        // come from the copy. The check of the spare row needs this as well.
        Fill(*source, 1);
        Fill(*dest, 200);
        ASSERT_EQ(Run(CAbstractFramePtr(source), CAbstractFramePtr(dest)), 0);
        for (int p = 0; p < source->textures.GetCount(); ++p) {
            const NSUInteger width = c.sizes[p][0];
            const NSUInteger height = c.sizes[p][1];
            EXPECT_EQ(Region(*dest, p, 0, 0, width, height), Region(*source, p, 0, 0, width, height)) << "plane " << p;
            // The spare row below the picture is not part of it.
            EXPECT_NE(Region(*dest, p, 0, height, width, 1), Region(*source, p, 0, height, width, 1)) << "plane " << p;
        }
    }
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

TEST_F(MetalBlit, DestinationRectanglePlacesChromaAtHalf)
{
    const CMetalFramePtr source = Make(mDevice, Traits(k420SemiPlanarUV, 64, 32));
    const CMetalFramePtr dest = Make(mDevice, Traits(k420SemiPlanarUV, 192, 32));
    Fill(*source, 3);
    Fill(*dest, 90);
    // The part of the chroma plane left of the target is saved before the blit, to show later that
    // nothing was written there.
    const std::vector<uint8_t> untouched = Region(*dest, 1, 0, 0, 50, 16);
    CImageConversionOptions options;
    options.mScalingMode = kScalingNone;
    // The rectangle gives left, top, right and bottom: 164 - 100 = 64 by 32, the size of the
    // source, so nothing needs scaling. In the half-size chroma plane the left edge 100 becomes 50
    // and the width 64 becomes 32.
    options.mDestRect = CImageRect{100, 0, 164, 32};
    ASSERT_EQ(Run(CAbstractFramePtr(source), CAbstractFramePtr(dest), options), 0);
    EXPECT_EQ(Region(*dest, 0, 100, 0, 64, 32), Region(*source, 0, 0, 0, 64, 32));
    EXPECT_EQ(Region(*dest, 1, 50, 0, 32, 16), Region(*source, 1, 0, 0, 32, 16));
    EXPECT_EQ(Region(*dest, 1, 0, 0, 50, 16), untouched);
}

TEST_F(MetalBlit, DecoderOverscanIsLeftBehind)
{
    CImageTraits traits = Traits(kBGRA, 64, 48);
    traits.mFlags = kImageFlagDecoderOverscan;
    traits.mAlignmentBits = 4;
    // Here the four numbers are margins, one for each edge. The visible picture is 64 - 8 - 8 = 48
    // by 48 - 8 - 8 = 32, the size of the destination, and starts at texel (8, 8) of the source.
    traits.mGeometry.mOverscan = CImageRect{8, 8, 8, 8};
    const CMetalFramePtr source = Make(mDevice, traits);
    const CMetalFramePtr dest = Make(mDevice, Traits(kBGRA, 48, 32));
    ASSERT_TRUE(source && dest);
    Fill(*source, 5);
    ASSERT_EQ(Run(CAbstractFramePtr(source), CAbstractFramePtr(dest)), 0);
    EXPECT_EQ(Region(*dest, 0, 0, 0, 48, 32), Region(*source, 0, 8, 8, 48, 32));
}

TEST_F(MetalBlit, RefusalsDoNoGPUWork)
{
    const CMetalFrameDevicePtr other = MakeMetalDevice(kGPU2, mLogger);
    const CMetalFramePtr source = Make(mDevice, Traits(k420SemiPlanarUV, 64, 32));
    const CMetalFramePtr onOther = Make(other, Traits(k420SemiPlanarUV, 64, 32));
    const CMetalFramePtr small = Make(mDevice, Traits(k420SemiPlanarUV, 32, 32));
    // A frame whose chroma texture is missing.
    TBarebonesLazyArray<MTLTextureEncap> lumaOnly;
    // Only plane 0 is taken over. The spec given to the frame below still describes a two-plane
    // format, so the frame itself can be built and the mismatch is met in Perform.
    lumaOnly.Append(Make(mDevice, Traits(k420SemiPlanarUV, 64, 32))->textures[0]);
    const CMetalFramePtr damaged(
        new CMetalFrame(mDevice, MetalSpec(Traits(k420SemiPlanarUV, 64, 32)), lumaOnly, CAbstractFrameLockedPtr()));
    Fill(*source, 7);
    struct Case {
        const char* name;
        CMetalFramePtr dest;
        AFResult expected;
        // The expected text includes the result code and a line number, so these strings have to
        // follow any change in what the node logs.
        const char* line;
    };
    const Case cases[] = {
        {"two GPUs", onOther, kInvalidArgument, "Error 80070057 during conversion (Line:1697)."},
        {"missing plane", damaged, kIncongruent, "Error 8BF5000F during conversion (Line:1714)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines from the previous case are dropped, so the count of one below belongs to this case
        // alone.
        mLogger->Clear();
        // The count is read before the run; if it is equal afterwards, no copy was encoded, not
        // even for the first plane.
        const int64_t copies = MTLSoftwareGPUTesting::GetCopyResourceCount(0);
        EXPECT_EQ(Run(CAbstractFramePtr(source), CAbstractFramePtr(c.dest)), c.expected);
        EXPECT_EQ(mLogger->CountLines(5, c.line), 1u);
        EXPECT_EQ(MTLSoftwareGPUTesting::GetCopyResourceCount(0), copies);
    }
    // A picture larger than the destination is never encoded.
    const std::vector<uint8_t> before = Region(*small, 0, 0, 0, 32, 32);
    // The source is 64 wide and this destination 32. Any negative result will do here; what counts
    // is that the luma bytes stay the same.
    EXPECT_LT(Run(CAbstractFramePtr(source), CAbstractFramePtr(small)), 0);
    EXPECT_EQ(Region(*small, 0, 0, 0, 32, 32), before);
    EXPECT_EQ(CMetalCompletionHandler::GetOutstandingCount(), 0);
}

TEST_F(MetalBlit, FactoryWantsOneFormatOneGPUAndAFit)
{
    const CCoreVideoAdapterIDPtr gpu1 = MakeAdapter(kGPU1);
    const CCoreVideoAdapterIDPtr gpu2 = MakeAdapter(kGPU2);
    CImageTraits swapped = Traits(kBGRA, 64, 32);
    // The pixel format stays kBGRA and only the component order changes, so this case shows that
    // the factory compares more than the format code.
    swapped.mFormat.mComponentOrder = 0x321;
    struct Case {
        const char* name;
        CAbstractFrameSpec source;
        CAbstractFrameSpec dest;
        // 35 is the cost of an accepted conversion and -1 means that the factory refuses it.
        int32_t expected;
    };
    // The cases start from an accepted pair and change one thing at a time. A GPU named on the
    // source alone is enough; two different ones, or none at all, are refused.
    const Case cases[] = {
        {"same format", MetalSpec(Traits(kBGRA, 64, 32), gpu1), MetalSpec(Traits(kBGRA, 64, 32)), 35},
        {"other format", MetalSpec(Traits(kBGRA, 64, 32), gpu1), MetalSpec(Traits(kRGBA, 64, 32)), -1},
        {"other order", MetalSpec(Traits(kBGRA, 64, 32), gpu1), MetalSpec(swapped), -1},
        {"two GPUs", MetalSpec(Traits(kBGRA, 64, 32), gpu1), MetalSpec(Traits(kBGRA, 64, 32), gpu2), -1},
        {"no GPU named", MetalSpec(Traits(kBGRA, 64, 32)), MetalSpec(Traits(kBGRA, 64, 32)), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CAbstractFrameConversion conversion(CAbstractFrameConversionSource(kFrameAliasModeBlit, c.source, nullptr),
                                                  CAbstractFrameConversionDest(kFrameOpModeAssign, c.dest, nullptr),
                                                  CImageConversionOptions(), 0);
        EXPECT_EQ(mFactory.GetCost(conversion, nullptr), c.expected);
    }
}

} // namespace
