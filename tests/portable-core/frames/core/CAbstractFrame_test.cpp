/*
 * Exercises how frames are built, counted, printed, laid out in planes and synchronised, using a
 * test frame and a test device. Where a refusal is expected, construction goes through
 * SafeNewLocal, so the failure arrives as a result code; elsewhere frames come from plain new or
 * from the device's MakeFrame. Counts of live frames are global to the process, so they are
 * compared with a reading taken earlier in the same test. Holds on a parent frame are followed
 * through its alias counter, which reads 2 for one shared hold and one more for each further one.
 */
#include "portable-core/frames/core/CAbstractFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "portable-core/frames/core/CAbstractFrameGlobalCounts.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"
#include "portable-core/objects/SafeNew.h"
#include "tests/support/frames/CTestFrame.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

// The registrations this test program lives with.
const CMappableFrameTypeRegistration kMetalCoreVideo(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, 3);
// Built during static initialisation, so the registrations are in place before a test runs. The
// lookup cases further down depend on the mask 3, which covers bits 1 and 2.
const CMappableFrameTypeRegistration kMemory(kFrameTypeMemoryBuffer, kFrameSubtypeAny, 3);

// A spec that frame construction must refuse. It is kept as a factory, so the spec is built inside
// the test that uses it and not while the table is initialised.
struct DamagedSpec {
    const char* name;
    std::function<CAbstractFrameSpec()> make;
};

// Starts from the common test traits and lets the caller spoil a few fields, so a refusal can be
// traced to that damage.
CAbstractFrameSpec WithTraits(const std::function<void(CImageTraits&)>& damage)
{
    CImageTraits traits = MakeTestTraits();
    damage(traits);
    return CAbstractFrameSpec(kFrameTypeMemoryBuffer, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault);
}

const DamagedSpec kDamagedSpecs[] = {
    {"no_traits",
     [] { return CAbstractFrameSpec(kFrameTypeMemoryBuffer, nullptr, kFrameMapModeReadWrite, kFrameSubtypeDefault); }},
    {"width_all_overscan", [] {
         return WithTraits([](CImageTraits& t) {
             // The refusal has to come from the sum of the margins, 40 + 24 = 64; neither reaches
             // that width alone.
             t.mGeometry.mOverscan.mLeft = 40;
             t.mGeometry.mOverscan.mRight = 24;
         });
     }},
    {"no_height", [] { return WithTraits([](CImageTraits& t) { t.mHeight = 0; }); }},
    {"half_width_of_one_pixel", [] {
         return WithTraits([](CImageTraits& t) {
             t.mWidth = 1;
             // The two halves use up the single pixel: 1 - 0.5 - 0.5 leaves no width.
             t.mGeometry.mOverscan.mRight = 0.5;
             t.mGeometry.mGeometryMode = kHalfWidth;
             t.mGeometry.mOverscan.mLeft = 0.5;
         });
     }},
    {"pixel_format_0", [] { return WithTraits([](CImageTraits& t) { t.mFormat.mPixelFormat = 0; }); }},
    {"pixel_format_20", [] { return WithTraits([](CImageTraits& t) { t.mFormat.mPixelFormat = 20; }); }},
    {"allocation_above_2_gib", [] {
         return WithTraits([](CImageTraits& t) {
             // 32768 x 32768 is 2^30 pixels, so at 4 bytes a pixel the size would be 2^32 bytes,
             // which no longer fits in 32 bits.
             t.mWidth = 32768;
             t.mHeight = 32768;
         });
     }},
    {"negative_allocation", [] { return WithTraits([](CImageTraits& t) { t.mPlaneAllocWidth[0] = -64; }); }},
};

class FrameValidationTest : public testing::TestWithParam<DamagedSpec> {};

TEST_P(FrameValidationTest, RefusedWithGenericFailureAndNotCounted)
{
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
    const CAbstractFrameSpec spec = GetParam().make();
    // Two separate counts are read: the one kept per frame type and the test class's own count of
    // live objects. A constructor that counted the frame before refusing it would show in the
    // first, a leaked object in the second.
    const uint32_t before = GetGlobalFrameCount(kFrameTypeMemoryBuffer);
    const int liveBefore = CTestFrame::LiveCount();
    CCountedPtr<CTestFrame> frame;
    EXPECT_EQ(SafeNewLocal(frame, spec, CAbstractFrameDevicePtr(device)), kNoxResultGenericFailure);
    EXPECT_FALSE(frame);
    EXPECT_EQ(GetGlobalFrameCount(kFrameTypeMemoryBuffer), before);
    EXPECT_EQ(CTestFrame::LiveCount(), liveBefore);
}

// The name becomes part of the test name, so names in the table must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Damaged, FrameValidationTest, testing::ValuesIn(kDamagedSpecs),
                         [](const testing::TestParamInfo<DamagedSpec>& info) { return info.param.name; });

TEST(AbstractFrameTest, FrameStoreAsDeviceIsRefused)
{
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice(kFrameTypeMemoryBuffer));
    const CAbstractFrameSpec spec = MakeTestSpec(kFrameTypeMemoryBuffer);
    // A store converts to a device pointer, so the compiler does not stop it from being passed as
    // a frame's device. The check has to happen at run time.
    CCountedPtr<CAbstractFrameStore> store(new CAbstractFrameStore(CAbstractFrameDevicePtr(device), spec, "S"));
    const uint32_t before = GetGlobalFrameCount(kFrameTypeMemoryBuffer);
    CCountedPtr<CTestFrame> frame;
    EXPECT_EQ(SafeNewLocal(frame, spec, CAbstractFrameDevicePtr(store)), kNoxResultGenericFailure);
    EXPECT_EQ(GetGlobalFrameCount(kFrameTypeMemoryBuffer), before);
}

TEST(AbstractFrameTest, NullDeviceOrStoreIsAnInvalidPointer)
{
    CCountedPtr<CTestFrame> frame;
    // A null device is answered with the invalid-pointer code, not with the generic failure used
    // for damaged specs.
    EXPECT_EQ(SafeNewLocal(frame, MakeTestSpec(), CAbstractFrameDevicePtr()), kNoxResultInvalidPointer);
    EXPECT_EQ(SafeNewLocal(frame, CAbstractFrameStorePtr()), kNoxResultInvalidPointer);
}

TEST(AbstractFrameTest, LiveFramesAreCountedPerTypeAndOddTypesAreSkipped)
{
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
    const uint32_t before = GetGlobalFrameCount(kFrameTypeCoreVideo);
    {
        CAbstractFramePtr frame(new CTestFrame(MakeTestSpec(kFrameTypeCoreVideo), CAbstractFrameDevicePtr(device)));
        EXPECT_EQ(GetGlobalFrameCount(kFrameTypeCoreVideo), before + 1);
        // A type outside the counted ones lives and dies without touching a
        // counter.
        CAbstractFramePtr odd(new CTestFrame(MakeTestSpec(kFrameTypeInvalid), CAbstractFrameDevicePtr(device)));
        // Used unchecked to pick a counter, -3 would be a negative index.
        CAbstractFramePtr odder(
            new CTestFrame(MakeTestSpec(static_cast<CAbstractFrameType>(-3)), CAbstractFrameDevicePtr(device)));
        EXPECT_EQ(GetGlobalFrameCount(kFrameTypeInvalid), 0u);
    }
    EXPECT_EQ(GetGlobalFrameCount(kFrameTypeCoreVideo), before);
}

TEST(AbstractFrameTest, ResourceUsageAndStoreOfAFrameWithoutStore)
{
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
    CAbstractFramePtr frame = device->MakeFrame(MakeTestSpec());
    EXPECT_EQ(frame->GetResourceUsage(2), 1);
    EXPECT_EQ(frame->GetResourceUsage(1), 0);
    EXPECT_FALSE(frame->GetStore());
    // Dropping this one pointer must end the frame, so the device that made it may not keep a
    // reference of its own.
    const int live = CTestFrame::LiveCount();
    frame.reset();
    EXPECT_EQ(CTestFrame::LiveCount(), live - 1);
}

TEST(AbstractFrameTest, PrintShowsSpecDeviceHoldsAndParent)
{
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
    CAbstractFramePtr parent = device->MakeFrame(MakeTestSpec());
    AFResult code = 0;
    // One shared hold sets the alias counter to 2, the number expected after "Read-aliased:"
    // below.
    CAbstractFrameLockedPtr read = parent->LockForAliasing(false, 0, CAbstractAliasingPars(), false, &code);
    CLogText text;
    parent->Print(text);
    const std::string printed = text.GetText();
    // With position 0, rfind can match only at the very start, so this is a prefix test.
    EXPECT_EQ(printed.rfind("[Frame:(CAbstractFrame *) ", 0), 0u) << printed;
    EXPECT_NE(printed.find(" Spec:[Type:Abstract"), std::string::npos) << printed;
    // The pointer type is printed in the mangled form of the Itanium C++ ABI, where 20 is the
    // length of CAbstractFrameDevice. A compiler with another naming scheme would print something
    // else.
    EXPECT_NE(printed.find(" Device:CCountedPtrI20CAbstractFrameDeviceE @ "), std::string::npos) << printed;
    EXPECT_NE(printed.find(" Read-aliased:2"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("mapped"), std::string::npos) << printed;

    // A child aliasing the parent owns a hold of its own and prints it.
    CAbstractFramePtr child(new CTestFrame(MakeTestSpec(), CAbstractFrameDevicePtr(device), read));
    // 2 for the hold in read, plus 1 for the child's own.
    EXPECT_EQ(parent->GetAliasCounter(), 3);
    CLogText childText;
    child->Print(childText);
    EXPECT_NE(std::string(childText.GetText()).find(" Aliasing:[Frame:"), std::string::npos);
    // Both holds must go before the counter is free; either one alone would leave it at 2.
    read.Reset();
    child.reset();
    EXPECT_EQ(parent->GetAliasCounter(), 0);
}

struct MappableCase {
    CAbstractFrameType type;
    CAbstractFrameSubtype subtype;
    uint32_t bits;
    bool mappable;
};

class MappableFrameTypeTest : public testing::TestWithParam<MappableCase> {};

TEST_P(MappableFrameTypeTest, Lookup)
{
    const MappableCase& c = GetParam();
    EXPECT_EQ(IsMappableFrameType(c.type, c.subtype, c.bits), c.mappable);
}

// Traced against the two registrations: Core Video Metal has bit 1 in its mask, shared Metal has
// no entry, and asking for any Metal subtype finds the Core Video entry. The abstract type matches
// although neither entry names it. Slow memory falls under the any-subtype entry, but 4 lies
// outside the mask 3. Cuda has no entry.
INSTANTIATE_TEST_SUITE_P(Registrations, MappableFrameTypeTest,
                         testing::Values(MappableCase{kFrameTypeMetal, kFrameSubtypeMetalCoreVideo, 1, true},
                                         MappableCase{kFrameTypeMetal, kFrameSubtypeMetalShared, 1, false},
                                         MappableCase{kFrameTypeMetal, kFrameSubtypeAny, 3, true},
                                         MappableCase{kFrameTypeAbstract, static_cast<CAbstractFrameSubtype>(5), 2,
                                                      true},
                                         MappableCase{kFrameTypeMemoryBuffer, kFrameSubtypeSlowMemory, 4, false},
                                         MappableCase{kFrameTypeCuda, kFrameSubtypeAny, 1, false}));

class PlaneLayoutTest : public testing::Test {
protected:
    CCountedPtr<CTestFrameDevice> mDevice{new CTestFrameDevice};
    // 64 KiB to take plane addresses from. A first plane of 30 rows at pitch 512 needs 15360 bytes
    // of it.
    uint8_t mBlock[1 << 16] = {};
};

TEST_F(PlaneLayoutTest, NoPitchKeepsTheTraitsSizes)
{
    CAbstractFramePtr frame = mDevice->MakeFrame(MakeTestSpec(kFrameTypeAbstract, 12, 64, 32));
    CImageBufferSpec out;
    ASSERT_EQ(frame->GetPlaneLayout(out, mBlock, 0), 0);
    EXPECT_EQ(out.mPlanes[0], mBlock);
    EXPECT_EQ(out.mPlaneAllocWidth[0], 0);
    // With pitch 0 the planes are packed: the second starts on the byte after the first one ends.
    EXPECT_EQ(out.mPlanes[1], mBlock + out.GetPlaneByteSize(0));
}

TEST_F(PlaneLayoutTest, PitchSetsRowLengthAndHeights)
{
    // BGRA: 4 bytes an element, no subsampling.
    CAbstractFramePtr frame = mDevice->MakeFrame(MakeTestSpec(kFrameTypeAbstract, 7, 60, 30));
    CImageBufferSpec out;
    // 512 bytes a row at 4 bytes an element gives an allocation width of 128, more than the 60
    // pixels of the picture.
    ASSERT_EQ(frame->GetPlaneLayout(out, mBlock, 512), 0);
    for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(out.mPlaneAllocWidth[plane], 128);
        EXPECT_EQ(out.mPlaneAllocHeight[plane], 30);
    }
    EXPECT_EQ(out.GetPlaneRowBytes(0), 512);
}

TEST_F(PlaneLayoutTest, PitchShorterThanARowIsRefused)
{
    CAbstractFramePtr frame = mDevice->MakeFrame(MakeTestSpec(kFrameTypeAbstract, 7, 60, 30));
    CImageBufferSpec out;
    // A row of 60 pixels takes 60 x 4 = 240 bytes. 239 is one short and 240 is just enough, so the
    // limit itself is accepted.
    EXPECT_EQ(frame->GetPlaneLayout(out, mBlock, 239), kNoxResultGenericFailure);
    EXPECT_EQ(frame->GetPlaneLayout(out, mBlock, 240), 0);
}

TEST_F(PlaneLayoutTest, NullBaseCannotBeLaidOut)
{
    CAbstractFramePtr frame = mDevice->MakeFrame(MakeTestSpec());
    CImageBufferSpec out;
    EXPECT_EQ(frame->GetPlaneLayout(out, nullptr, 0), kNoxResultGenericFailure);
}

// No device of the system queues markers: the hooks that would wait for
// other devices' work never poll, so they never sleep.
TEST(AbstractFrameTest, CompletionHooksReturnAtOnceWithoutMarkers)
{
    CCountedPtr<CTestFrameDevice> device(new CTestFrameDevice);
    CCountedPtr<CTestFrameDevice> user(new CTestFrameDevice);
    CAbstractFramePtr parent = device->MakeFrame(MakeTestSpec());
    AFResult code = 0;
    CAbstractFrameLockedPtr read = parent->LockForAliasing(false, 0, CAbstractAliasingPars(), false, &code);
    // The child is on another device than its parent, so synchronising with the parent crosses
    // devices, which is where a wait could arise.
    CAbstractFramePtr child(new CTestFrame(MakeTestSpec(), CAbstractFrameDevicePtr(user), read));

    CAbstractAliasingPars pars{CAbstractFrameDevicePtr(user)};
    EXPECT_EQ(child->SetCompletionMarker(true, pars), 0);
    EXPECT_EQ(child->WaitForCompletion(true, pars), 0);
    EXPECT_EQ(child->SynchronizeWithAliasingParent(true), 0);
    EXPECT_EQ(child->SynchronizeWithAliasingParent(false), 0);
    CAbstractFrameLockedPtr write = child->LockForAliasing(true, 0, pars, false, &code);
    EXPECT_EQ(code, 0);
    // Released before the counts are read, so whatever the last release asks of the devices is
    // included.
    write.Reset();

    // Markers were asked for at least once. The zeros that follow therefore mean that there was
    // nothing to poll, not that the hooks were skipped.
    EXPECT_GT(device->mMarkerRequests.load() + user->mMarkerRequests.load(), 0);
    EXPECT_EQ(device->mMarkerPendingCalls.load(), 0);
    EXPECT_EQ(user->mMarkerPendingCalls.load(), 0);
    EXPECT_EQ(device->CountCompletionTags(), 0);
    // The parent aliases no other frame. Having nothing to synchronise with is answered as an
    // error, not as a quiet success.
    EXPECT_EQ(parent->SynchronizeWithAliasingParent(true), kNoxResultGenericFailure);
}

}  // namespace
