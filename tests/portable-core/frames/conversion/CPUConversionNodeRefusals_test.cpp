/*
 * Runs CPU conversion nodes on frames that do not fit the request and checks both the returned
 * code and that the destination bytes stay as they were. Most tests build a conversion from
 * traits, let the registry pick a single-step node, check its name, and run it on frames laid over
 * memory the test owns. The last test goes through the converter's Convert instead, to see that
 * the node's code reaches the caller.
 */
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/support/frames/CTestCPUHub.h"

namespace {

constexpr int32_t kWidth = 34;
constexpr int32_t kHeight = 18;
constexpr uint8_t kUntouched = 0xAB;

CImageTraits Traits(int32_t format, int32_t width = kWidth, int32_t height = kHeight)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    return traits;
}

// A CPU frame over planes the test owns, laid out from a 64-byte aligned
// base plus an offset, every byte set to kUntouched.
class COwnedPlanes {
public:
    // The buffer holds 65536 bytes, far more than these small images need, so the shift for
    // alignment and offset still leaves room for all planes.
    COwnedPlanes(const CImageTraits& traits, size_t offset) : mMemory(1 << 16, kUntouched)
    {
        static_cast<CImageTraits&>(mSpec) = traits;
        // Moves up to the next 64-byte boundary, then adds the offset. An address 16 past a
        // boundary gets (64 - 16) % 64 = 48; an aligned one gets 64 % 64 = 0, which is what the
        // outer modulo is for. An offset of 8 therefore never lands on a multiple of 16.
        uint8_t* base = mMemory.data() + (64 - reinterpret_cast<uintptr_t>(mMemory.data()) % 64) % 64 + offset;
        // A format without planes gets no addresses, which lets AFormatWithoutPlanesIsRefused
        // build its destination.
        if (GetPlaneCount(traits.mFormat.mPixelFormat) > 0)
            CImageBufferSpec::AssignAdjacentPlanes(mSpec, base, 4);
    }
    CImageBufferSpec mSpec;
    // Scans the whole buffer, not just the planes, so a write into row padding or before the first
    // plane is noticed too.
    bool Untouched() const
    {
        for (uint8_t byte : mMemory)
            if (byte != kUntouched)
                return false;
        return true;
    }

private:
    // The plane pointers in mSpec point into this vector, so the object must outlive frames made
    // over it, and a copy's mSpec would still point at the original's memory.
    std::vector<uint8_t> mMemory;
};

class CPUNodeRefusals : public ::testing::Test {
protected:
    CAbstractFramePtr Over(const CImageBufferSpec& spec)
    {
        return CAbstractFramePtr(new CMemoryBufferFrame(spec, mDevice, kFrameMapModeReadWrite));
    }
    // The node the registry offers for the conversion, run on the frames.
    AFResult Run(const CAbstractFrameConversion& conversion, const CAbstractFramePtr& source,
                 CAbstractFramePtr destination, const char* expectedNode)
    {
        int32_t cost = 0;
        const CAbstractFrameConversionNodeFactory* factory =
            CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, mHub->GetConverter().get(), &cost);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and the null factory is handled by the early return.
        EXPECT_NE(factory, nullptr);
        if (!factory)
            return 0;
        EXPECT_STREQ(factory->GetName(), expectedNode);
        const CAbstractFrameConversionNodePtr node = factory->MakeNode({&conversion, cost, nullptr, nullptr});
        // The state receives the conversion's address. Callers may pass a temporary, since it
        // lives until the full expression containing Run ends.
        CAbstractFrameConversionRunState state(&conversion, mHub->GetConverter());
        return node->Perform(state, source, destination, 0);
    }
    // Only the traits go into the specs. Passing a COwnedPlanes spec drops its plane pointers, so
    // the factory search cannot see a null or misaligned plane.
    static CAbstractFrameConversion Between(const CImageTraits& source, const CImageTraits& dest)
    {
        return CAbstractFrameConversion(
            CAbstractFrameConversionSource(kFrameAliasModeBlit,
                                           CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), source,
                                                              kFrameMapModeReadWrite, kFrameSubtypeDefault),
                                           nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign,
                                         CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), dest,
                                                            kFrameMapModeReadWrite, kFrameSubtypeDefault),
                                         nullptr),
            CImageConversionOptions());
    }

    CTestCPUHubPtr mHub{new CTestCPUHub(nullptr)};
    CMemoryBufferDevicePtr mDevice{new CMemoryBufferDevice(GetCPUAdapterID(), nullptr)};
};

// The conversion names sound traits; the frames handed to the node are the
// damaged ones.
TEST_F(CPUNodeRefusals, DamagedBlitsWriteNothing)
{
    struct Case {
        const char* what;
        CImageTraits destTraits;
        size_t destOffset;
        bool nullPlane;
        AFResult expected;
    };
    CImageTraits shortRows = Traits(kBGRA);
    // Allocates 32 per row for an image 34 wide.
    shortRows.mPlaneAllocWidth[0] = kWidth - 2;
    const Case cases[] = {
        {"planes off 16 bytes", Traits(kBGRA), 8, false, static_cast<AFResult>(0x80004003)},
        {"a null plane", Traits(kBGRA), 0, true, kAFResultBufferConversionFailed},
        {"allocation narrower than a row", shortRows, 0, false, kAFResultBufferConversionFailed},
    };
    COwnedPlanes source(Traits(k420SemiPlanarUV), 0);
    for (const Case& c : cases) {
        COwnedPlanes dest(c.destTraits, c.destOffset);
        // Nulled after construction, so the memory the plane was laid over still exists and can be
        // checked.
        if (c.nullPlane)
            dest.mSpec.mPlanes[0] = nullptr;
        EXPECT_EQ(Run(Between(source.mSpec, Traits(kBGRA)), Over(source.mSpec), Over(dest.mSpec), "MemoryToMemoryBlit"),
                  c.expected)
            << c.what;
        EXPECT_TRUE(dest.Untouched()) << c.what;
    }
}

TEST_F(CPUNodeRefusals, AFormatWithoutPlanesIsRefused)
{
    const CImageTraits planeless = Traits(25);
    COwnedPlanes source(Traits(kBGRA), 0);
    COwnedPlanes dest(planeless, 0);
    // No factory offers a blit the image converter cannot do.
    int32_t cost = 0;
    // Only the search runs here; no node is made or performed.
    EXPECT_EQ(CAbstractFrameConversionNodeFactory::FindSingleStep(Between(source.mSpec, planeless),
                                                                   mHub->GetConverter().get(), &cost),
              nullptr);
    EXPECT_TRUE(dest.Untouched());
}

TEST_F(CPUNodeRefusals, AliasesRefuseUnfitDestinations)
{
    COwnedPlanes source(Traits(kBGRA), 0);
    // Two wider than the source, 36 against 34, so its traits cannot equal those named in the
    // alias request.
    COwnedPlanes other(Traits(kBGRA, kWidth + 2), 0);
    CAbstractFrameConversion alias = Between(source.mSpec, source.mSpec);
    alias.GetSource().mAliasMode = kFrameAliasModeAlias;
    // The node's destination spec is the request's; the frame given differs.
    EXPECT_EQ(Run(alias, Over(other.mSpec), Over(source.mSpec), "MemoryToMemoryAlias"),
              static_cast<AFResult>(0x80004005));

    // A destination with another operation than the node's.
    alias.GetDest().mOperation = kFrameOpModeConstruct;
    // The search runs again with the changed operation and must still offer the alias node, so the
    // refusal comes from performing it. The earlier call has to come first because both share this
    // one conversion object.
    EXPECT_EQ(Run(alias, Over(source.mSpec), Over(other.mSpec), "MemoryToMemoryAlias"),
              kAFResultIncongruentParameters);
    EXPECT_TRUE(other.Untouched());
}

TEST_F(CPUNodeRefusals, ConvertAnswersTheNodesCode)
{
    COwnedPlanes source(Traits(k420SemiPlanarUV), 0);
    // The same 8-byte offset as in the first damaged blit, so the same code is expected.
    COwnedPlanes dest(Traits(kBGRA), 8);
    const CAbstractFrameConversion open;
    EXPECT_EQ(mHub->GetConverter()->Convert(Over(source.mSpec), Over(dest.mSpec), open, nullptr, nullptr, nullptr),
              static_cast<AFResult>(0x80004003));
    EXPECT_TRUE(dest.Untouched());
}

} // namespace
