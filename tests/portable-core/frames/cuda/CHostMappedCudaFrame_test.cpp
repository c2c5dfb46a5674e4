/*
 * Tests the CUDA frame that maps another library's frame into host memory and registers those
 * bytes with a CUDA device. A source frame with freely placed planes lets the tests steer how
 * planes are grouped into registered segments, while its map counts and the simulator's counters
 * show whether everything is given back. Construction maps the source first and then registers;
 * failures are thrown as int codes and must undo what was done so far. The last test reaches the
 * same frame through a conversion node, which returns codes instead.
 */
#include "portable-core/frames/cuda/CHostMappedCudaFrame.h"

#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/frames/cuda/AbstractToCudaAlias.h"
#include "portable-core/frames/cuda/AbstractToCudaAliasFactory.h"
#include "portable-core/objects/CrossModuleDynCast.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "portable-core/base/NoxResult.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"
#include "tests/support/frames/CTestAdapterID.h"
#include "tests/support/frames/CTestFrameDevice.h"

namespace {

using namespace cudatest;

// A mappable frame of another library whose planes lie in its own memory at
// chosen offsets (in bytes from the start).
class CLaidOutFrame : public CAbstractFrame {
public:
    // The number of offsets decides how many planes DoMap fills in. Each offset plus its plane's
    // size must fit within bytes, as nothing here checks it.
    CLaidOutFrame(const CAbstractFrameSpec& spec, const CAbstractFrameDevicePtr& device, std::vector<size_t> offsets,
                  size_t bytes)
        : CAbstractFrame(spec, device, CAbstractFrameLockedPtr()), mOffsets(std::move(offsets)), mBytes(bytes)
    {
    }
    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode&) override
    {
        ++mMaps;
        // Assigns only the traits part of the buffer; the plane addresses follow from the offsets.
        // The requested map mode is ignored and mapping succeeds each time, so a refusal seen in a
        // test comes from the code under test.
        static_cast<CImageTraits&>(buffer) = GetSpec().GetTraits();
        for (size_t plane = 0; plane < mOffsets.size(); ++plane)
            buffer.mPlanes[plane] = mBytes.data() + mOffsets[plane];
        return 0;
    }
    AFResult DoUnmap() override
    {
        // Only counts the call: the memory lives as long as the frame, so addresses from Bytes()
        // stay valid after unmapping.
        ++mUnmaps;
        return 0;
    }
    uint8_t* Bytes() { return mBytes.data(); }
    int mMaps = 0;
    int mUnmaps = 0;

private:
    std::vector<size_t> mOffsets;
    std::vector<uint8_t> mBytes;
};

CImageTraits Traits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    // All three entries are set whatever the format, so one helper serves the one-, two- and
    // three-plane tests.
    traits.mPlaneAllocHeight[0] = height;
    traits.mPlaneAllocHeight[1] = height;
    traits.mPlaneAllocHeight[2] = height;
    return traits;
}

class CHostMappedCudaFrameTest : public CudaFixture {
protected:
    void SetUp() override
    {
        CudaFixture::SetUp();
        mDevice = MakeDevice(0);
        // An adapter separate from the CUDA device's, so that a test can tell which of the two a
        // wrapping frame reports.
        mSourceAdapter = new CTestAdapterID(false, kGPUManufacturerApple, "source");
        mSourceDevice = new CTestFrameDevice(kFrameTypeCoreVideo);
    }
    void TearDown() override
    {
        mDevice.reset();
        CudaFixture::TearDown();
    }
    // Each source is 64 by 32 pixels; the segment sizes expected in the tests are worked out from
    // that. The concrete type is returned so that tests can reach the bytes and the map counts.
    CCountedPtr<CLaidOutFrame> MakeSource(int32_t format, std::vector<size_t> offsets, size_t bytes)
    {
        const CAbstractFrameSpec spec(kFrameTypeCoreVideo, mSourceAdapter, Traits(format, 64, 32),
                                      kFrameMapModeAny, kFrameSubtypeDefault);
        return CCountedPtr<CLaidOutFrame>(new CLaidOutFrame(spec, mSourceDevice, std::move(offsets), bytes));
    }

    CCudaFrameDevicePtr mDevice;
    CCountedPtr<CAbstractAdapterID> mSourceAdapter;
    CAbstractFrameDevicePtr mSourceDevice;
};

TEST_F(CHostMappedCudaFrameTest, ContiguousBGRAIsOneSegmentOfItsBytes)
{
    auto source = MakeSource(7, {0}, 64 * 4 * 32);
    CHostMappedCudaFramePtr frame(new CHostMappedCudaFrame(mDevice, source, kFrameMapModeReadWrite, 0));
    EXPECT_EQ(frame->GetSegmentCount(), 1);
    EXPECT_EQ(frame->GetSegmentSize(0), 64 * 4 * 32);
    EXPECT_EQ(mSim.Counters().registeredRanges, 1);
    const CImageBufferSpec& device = frame->GetOnDeviceSpec().mBufferSpec;
    EXPECT_EQ(device.mPlanes[0], source->Bytes());  // the stand-in maps host memory at its own address
    // 64 * 4 * 32 is 8192, so byte 8191 is the last one registered and byte 8192 is already
    // outside.
    EXPECT_EQ(mSim.ownerDevice(reinterpret_cast<CUdeviceptr>(source->Bytes() + 64 * 4 * 32 - 1)), 0);
    EXPECT_EQ(mSim.ownerDevice(reinterpret_cast<CUdeviceptr>(source->Bytes() + 64 * 4 * 32)), -1);
    // The memory belongs to the source, so the device spec must not claim a segment to free.
    EXPECT_EQ(frame->GetOnDeviceSpec().mSegmentsToFree, 0);
    const CAbstractFrameSpec& spec = frame->GetSpec();
    EXPECT_EQ(spec.GetType(), kFrameTypeCuda);
    EXPECT_EQ(spec.GetSubtype(), kFrameSubtypeCudaHostMapAliased);
    EXPECT_EQ(spec.GetMapMode(), kFrameMapModeReadWrite);
    EXPECT_EQ(spec.GetAdapterID().get(), mSourceAdapter.get());
    EXPECT_LT(source->GetMapCounter(), 0);  // mapped for writing while the CUDA frame lives
    // Dropping the only reference must both unregister the range and unmap the source, which
    // brings its map counter back to zero.
    frame.reset();
    EXPECT_EQ(mSim.Counters().registeredRanges, 0);
    EXPECT_EQ(source->GetMapCounter(), 0);
    EXPECT_EQ(CHostMappedCudaFrame::GetRegisteredSegmentCount(), 0);
}

// The frame prints its own fields, then the base frame's (its device and the
// source it aliases), then where its planes lie on the device.
TEST_F(CHostMappedCudaFrameTest, PrintShowsTheDeviceTheAliasedSourceAndTheDevicePlanes)
{
    auto source = MakeSource(7, {0}, 64 * 4 * 32);
    CHostMappedCudaFramePtr frame(new CHostMappedCudaFrame(mDevice, source, kFrameMapModeRead, 0));
    CLogText text;
    frame->Print(text);
    const std::string printed = text.GetText();
    char head[64];
    std::snprintf(head, sizeof head, "[CudaFrame:%p Spec:", static_cast<void*>(frame.get()));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(printed.rfind(head, 0), 0u) << printed;
    const size_t device = printed.find(" Device:");
    const size_t aliasing = printed.find(" Aliasing:[Frame:");
    const size_t onDevice = printed.find(" OnDeviceSpec:[Array:");
    ASSERT_NE(device, std::string::npos) << printed;
    ASSERT_NE(aliasing, std::string::npos) << printed;
    ASSERT_NE(onDevice, std::string::npos) << printed;
    // The three positions must rise in this order, which checks the sequence of the parts without
    // fixing the text between them.
    EXPECT_LT(device, aliasing);
    EXPECT_LT(aliasing, onDevice);
    EXPECT_EQ(printed.back(), ']');
}

TEST_F(CHostMappedCudaFrameTest, ChromaAfterAGapStaysInTheSegmentAtTheSameDistance)
{
    // Luma takes 2048 bytes, the gap 1024 and chroma 1024, so chroma starts at 3072 and the
    // segment is 4096 bytes long. The gap is registered too, since one range has to span both
    // planes.
    const size_t luma = 64 * 32;
    const size_t chroma = 64 * 16;
    const size_t gap = 16 * 64;  // 16 rows of the luma plane
    auto source = MakeSource(12, {0, luma + gap}, luma + gap + chroma);
    CHostMappedCudaFramePtr frame(new CHostMappedCudaFrame(mDevice, source, kFrameMapModeRead, 0));
    EXPECT_EQ(frame->GetSegmentCount(), 1);
    EXPECT_EQ(frame->GetSegmentSize(0), static_cast<int32_t>(luma + gap + chroma));
    const CImageBufferSpec& device = frame->GetOnDeviceSpec().mBufferSpec;
    EXPECT_EQ(device.mPlanes[1] - device.mPlanes[0], static_cast<ptrdiff_t>(luma + gap));
}

TEST_F(CHostMappedCudaFrameTest, PlanesFarApartAreOneSegmentEach)
{
    const size_t luma = 64 * 32;
    // The planes start at 0, 6144 and 10240. Plane 0 ends at 2048, which leaves 4096 unused bytes
    // before plane 1, against the 1024 that are still bridged in the test above.
    auto source = MakeSource(1, {0, luma + 64 * 64, luma + 2 * 64 * 64}, luma + 3 * 64 * 64);
    CHostMappedCudaFramePtr frame(new CHostMappedCudaFrame(mDevice, source, kFrameMapModeRead, 0));
    ASSERT_EQ(frame->GetSegmentCount(), 3);
    EXPECT_EQ(frame->GetSegmentSize(0), static_cast<int32_t>(luma));
    // A chroma plane here has half the width and half the height, 32 * 16 = 512 bytes; the unused
    // bytes behind it are not part of its segment.
    EXPECT_EQ(frame->GetSegmentSize(1), 32 * 16);
    EXPECT_EQ(mSim.Counters().registeredRanges, 3);
}

TEST_F(CHostMappedCudaFrameTest, FailingSecondRegistrationGivesEverythingBack)
{
    const size_t luma = 64 * 32;
    auto source = MakeSource(1, {0, luma + 64 * 64, luma + 2 * 64 * 64}, luma + 3 * 64 * 64);
    // The count is static and so shared by all frames; it is compared with its earlier value
    // instead of with zero.
    const int32_t before = CHostMappedCudaFrame::GetRegisteredSegmentCount();
    // Three planes need three registrations. Failing the second leaves one range already
    // registered and the source mapped, and both have to be undone.
    mSim.failRegistration(2);
    int32_t thrown = 0;
    try {
        // When a constructor throws, the class's own destructor does not run, so the undoing has
        // to happen during the failed construction itself.
        CHostMappedCudaFramePtr frame(new CHostMappedCudaFrame(mDevice, source, kFrameMapModeRead, 0));
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, static_cast<int32_t>(0x8BF40002));
    EXPECT_EQ(CHostMappedCudaFrame::GetRegisteredSegmentCount(), before);
    EXPECT_EQ(mSim.Counters().registeredRanges, 0);
    EXPECT_EQ(source->GetMapCounter(), 0);
    EXPECT_EQ(mLogger->CountLines(5, "Error 8BF40002 during conversion (Line:1651)."), 1u);
}

// A null frame is refused before anything is mapped; a mode without Read,
// Write or Discard once the frame is mapped, which is then given back.
TEST_F(CHostMappedCudaFrameTest, RefusesNullFrameAndModeWithoutAccess)
{
    auto source = MakeSource(7, {0}, 64 * 4 * 32);
    // Both rounds must throw the same code: the first for the null frame, the second for a valid
    // frame with a mode that grants no access.
    for (const CAbstractFramePtr& frame : {CAbstractFramePtr(), CAbstractFramePtr(source)}) {
        int32_t thrown = 0;
        try {
            CHostMappedCudaFramePtr mapped(new CHostMappedCudaFrame(mDevice, frame, kFrameMapModeAny, 0));
        } catch (int code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, kNoxResultInvalidPointer);
    }
    // One map over both rounds shows that the null frame led to none, and the matching unmap that
    // the refused mode was cleaned up.
    EXPECT_EQ(source->mMaps, 1);
    EXPECT_EQ(source->mUnmaps, 1);
    EXPECT_EQ(source->GetMapCounter(), 0);
    EXPECT_EQ(mSim.Counters().registeredRanges, 0);
}

// One row of the table below: the inputs that vary, then the result code and the log line expected
// from the node.
struct AliasCase {
    // Names the row in failure messages through SCOPED_TRACE.
    const char* what;
    int32_t destinationFormat;
    CAbstractFrameOpMode operation;
    // Whether the destination brings its own frame store, which aliasing cannot use because the
    // memory is the source's.
    bool withStore;
    // Whether the converter's device set holds the CUDA device.
    bool withDevice;
    int32_t code;
    const char* report;  // null: none
};

TEST_F(CHostMappedCudaFrameTest, AbstractToCudaAliasWrapsOrRefuses)
{
    // The first row is the one that succeeds; each later row changes a single input from it, so
    // its error can be put down to that input.
    const AliasCase cases[] = {
        {"construct", 7, kFrameOpModeConstruct, false, true, 0, nullptr},
        {"assign without a destination", 7, kFrameOpModeAssign, false, true, kAFResultIncongruentParameters,
         nullptr},
        {"another pixel format", 8, kFrameOpModeConstruct, false, true, kNoxResultInvalidPointer,
         "Error 80004003 during conversion (Line:2826)."},
        {"a destination store", 7, kFrameOpModeConstruct, true, true, kNoxResultNotImplemented,
         "Error 80004001 during conversion (Line:2828)."},
        {"no CUDA device", 7, kFrameOpModeConstruct, false, false, kNoxResultInvalidArgument,
         "Error 80070057 during conversion (Line:2830)."},
    };
    // The factory is given the key's address, so the key is static and outlives it.
    static const CAbstractFrameConversionNodeFactoryKey key{};
    AbstractToCudaAliasFactory factory("AbstractToCudaAlias", &key, 20);
    for (const AliasCase& c : cases) {
        SCOPED_TRACE(c.what);
        CCountedPtr<CAbstractFrameDeviceSet> set(new CAbstractFrameDeviceSet(nullptr, false, mLogger));
        if (c.withDevice)
            set->AddDevice(CAbstractFrameDevicePtr(mDevice));
        CCountedPtr<CAbstractFrameConverter> converter(new CAbstractFrameConverter(set, mLogger));
        auto source = MakeSource(7, {0}, 64 * 4 * 32);
        // The node fills an open adapter from the source's, so the CUDA side names its own.
        const CAbstractFrameSpec destinationSpec(kFrameTypeCuda, mDevice->GetAdapterID(), Traits(c.destinationFormat, 64, 32),
                                                 kFrameMapModeAny, kFrameSubtypeDefault);
        // Stays null unless the row asks for a store.
        CAbstractFrameStorePtr store;
        if (c.withStore)
            store = new CAbstractFrameStore(CAbstractFrameDevicePtr(mDevice), destinationSpec);
        const CAbstractFrameConversion conversion(
            CAbstractFrameConversionSource(kFrameAliasModeAlias, source->GetSpec(), nullptr),
            CAbstractFrameConversionDest(c.operation, destinationSpec, store), CImageConversionOptions());
        // The node and the run state both receive the conversion's address, so it is declared
        // before them and lives until Perform has returned.
        const CAbstractFrameConversionNodePtr node = factory.MakeNode({&conversion, 20, nullptr, nullptr});
        ASSERT_TRUE(node);
        CAbstractFrameConversionRunState state(&conversion, converter);
        // Drops lines logged during setup, so that the count of one below covers Perform alone.
        mLogger->Clear();
        CAbstractFramePtr destination;
        // Unlike the frame's constructor, the node hands its failure back as a result code.
        EXPECT_EQ(node->Perform(state, CAbstractFramePtr(source), destination, 0), c.code);
        if (c.report) {
            EXPECT_EQ(mLogger->CountLines(5, c.report), 1u);
        }
        // A refused conversion must leave the destination empty and nothing registered.
        if (c.code != 0) {
            EXPECT_FALSE(destination);
            EXPECT_EQ(mSim.Counters().registeredRanges, 0);
            continue;
        }
        ASSERT_TRUE(destination);
        // Checks that the result really is the host-mapped frame and not some other frame of the
        // CUDA type.
        EXPECT_TRUE(CrossModuleDynCast<CHostMappedCudaFrame>::_GetExeDynCast()(destination.get()));
        EXPECT_LT(source->GetMapCounter(), 0);  // mapped for reading and writing
        EXPECT_EQ(mSim.Counters().registeredRanges, 1);
        // Releasing the frame unregisters its range, so the next row starts from zero again.
        destination.reset();
        EXPECT_EQ(mSim.Counters().registeredRanges, 0);
    }
    CAbstractFramePtr destination;
    const CAbstractFrameConversion conversion;
    CAbstractFrameConversionRunState state(&conversion, nullptr);
    const CAbstractFrameConversionNodePtr node = factory.MakeNode({&conversion, 20, nullptr, nullptr});
    // A null source is refused with a code even though the conversion is a default one and the run
    // state has no converter.
    EXPECT_EQ(node->Perform(state, nullptr, destination, 0), kNoxResultInvalidPointer);
}

}  // namespace
