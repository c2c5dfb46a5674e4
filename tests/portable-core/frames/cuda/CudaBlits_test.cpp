// The CUDA copy and colour nodes, run on frames of the stand-in driver.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionSpanModifier.h"
#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CudaBGRAToCudaNV12PlainBlit.h"
#include "portable-core/frames/cuda/CudaBlitSupport.h"
#include "portable-core/frames/cuda/CudaConversionNodeFactories.h"
#include "portable-core/frames/cuda/CCudaTransformPars.h"
#include "portable-core/frames/cuda/CudaNV12ToCudaBGRABlit.h"
#include "portable-core/frames/cuda/CudaRGB32ToCudaRGB32Blit.h"
#include "portable-core/frames/cuda/CudaRGB32ToCudaSemiPlanarTexBlit.h"
#include "portable-core/frames/cuda/CudaToCudaBlit.h"
#include "portable-core/frames/cuda/CudaToMemoryBlit.h"
#include "portable-core/frames/cuda/MemoryToCudaBlit.h"
#include "portable-core/frames/cuda/RegisterCudaConversionNodes.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"

namespace {

using namespace cudatest;

// Sets format, size and colour spec and leaves plane allocation sizes and insets as constructed.
// Tests that need those change the returned copy. Format 12 is handed to libswscale below as NV12
// and format 7 as BGRA.
CImageTraits Traits(int32_t format, int32_t width, int32_t height, uint32_t colorSpec = CColorSpec::kColorSpecDefault)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mGeometry.mColorSpec = CColorSpec(colorSpec);
    return traits;
}

// A CPU picture over memory of its own.
struct CpuPicture {
    // Owns the memory that the plane pointers in spec refer to. The vector must not grow after
    // construction, and a copied picture would still point into the bytes of the one it was copied
    // from.
    std::vector<uint8_t> bytes;
    CImageBufferSpec spec;
    CAbstractFramePtr frame;

    CpuPicture(const CImageTraits& traits, const CMemoryBufferDevicePtr& device)
    {
        // Only the traits part of the spec is overwritten here. The order matters from this point
        // on: the traits give the allocation size, the allocation gives the plane pointers, and
        // the frame comes last because it is built from the spec with its planes set.
        static_cast<CImageTraits&>(spec) = traits;
        bytes.assign(spec.GetAdjacentAllocationSize(4) + 64, 0);
        EXPECT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(spec, bytes.data(), 4));
        frame = new CMemoryBufferFrame(spec, device, kFrameMapModeReadWrite);
    }
    // Steps by the plane's full row length, padding included, so pictures with different padding
    // can still be compared row by row. The row index is not checked.
    uint8_t* Row(int plane, int row) const { return spec.mPlanes[plane] + row * spec.GetPlaneRowBytes(plane); }
};

// Builds a factory for one node class, lets it make the node for this single conversion and
// performs it at once. The global factory lists are not searched, so a test decides which node
// runs even if another would be chosen for the same conversion. The state and the node are given
// the address of the conversion, which must therefore live through the call; a temporary passed as
// an argument does, since it lasts to the end of the caller's full expression.
template <class Node>
AFResult RunNode(const CAbstractFrameConversion& conversion, const CAbstractFrameConverterPtr& converter,
                 const CAbstractFramePtr& source, CAbstractFramePtr destination)
{
    static const CAbstractFrameConversionNodeFactoryKey key{};
    TCudaNodeFactory<Node> factory("Test", &key, 1);
    const CAbstractFrameConversionNodePtr node = factory.MakeNode({&conversion, 1, nullptr, nullptr});
    EXPECT_TRUE(node);
    CAbstractFrameConversionRunState state(&conversion, converter);
    return node->Perform(state, source, destination, 0);
}

// Most tests here follow one path: fill a CPU picture, Upload it to a frame on mDevice, run the
// node under test between device frames, Download the result and compare it with a model or with
// another converter. Googletest makes a new fixture object for each test, so the device, the
// converter and the log are not carried from one test to the next.
class CudaBlitsTest : public CudaFixture {
protected:
    void SetUp() override
    {
        CudaFixture::SetUp();
        mDevice = MakeDevice(0);
        mMemory = new CMemoryBufferDevice(nullptr, nullptr);
        CCountedPtr<CAbstractFrameDeviceSet> set(new CAbstractFrameDeviceSet(nullptr, false, mLogger));
        mConverter = new CAbstractFrameConverter(set, mLogger);
        // Dropped last so that lines logged while the device and converter are made do not count
        // in tests that expect an exact number of lines.
        mLogger->Clear();
    }
    // A 64 x 32 array of four 8-bit channels, made in the device's context;
    // null when it cannot be made.
    CUarray MakeArray()
    {
        // The entry points are looked up in the loaded driver library by name. The device's
        // context is locked around the call because an array is created in the current context.
        auto create = reinterpret_cast<PFN_cuArrayCreate>(dlsym(mSim.handle, "cuArrayCreate_v2"));
        if (create == nullptr || mDevice->DoLockContext(false) != 0)
            return nullptr;
        const CUDA_ARRAY_DESCRIPTOR descriptor{64, 32, CU_AD_FORMAT_UNSIGNED_INT8, 4};
        CUarray array = nullptr;
        // A failed creation does not return here: the context is locked and must be unlocked on
        // this path too.
        if (create(&array, &descriptor) != CUDA_SUCCESS)
            array = nullptr;
        return mDevice->DoUnlockContext() == 0 ? array : nullptr;
    }
    // Frames over the array have to be gone before this is called, which is why the tests hold
    // them in an inner block and destroy the array after it.
    bool DestroyArray(CUarray array)
    {
        auto destroy = reinterpret_cast<PFN_cuArrayDestroy>(dlsym(mSim.handle, "cuArrayDestroy"));
        if (destroy == nullptr || mDevice->DoLockContext(false) != 0)
            return false;
        // The result is kept instead of returned, so the unlock below runs whether or not the
        // array could be destroyed. True needs both to succeed.
        const bool destroyed = destroy(array) == CUDA_SUCCESS;
        return mDevice->DoUnlockContext() == 0 && destroyed;
    }
    void TearDown() override
    {
        // The fixture gives up its converter and device before the base class tears down what they
        // were built on.
        mConverter.reset();
        mDevice.reset();
        CudaFixture::TearDown();
    }
    // Describes a frame on mDevice without making one. The array tests need this because they
    // construct CCudaFrame directly over a CUarray instead of asking the device for a frame.
    CAbstractFrameSpec CudaSpec(const CImageTraits& traits, CAbstractFrameSubtype subtype = kFrameSubtypeDefault)
    {
        return CAbstractFrameSpec(kFrameTypeCuda, mDevice->GetAdapterID(), traits, kFrameMapModeTarget, subtype);
    }
    CCountedPtr<CCudaFrame> MakeCuda(const CImageTraits& traits, const CCudaFrameDevicePtr& device = nullptr)
    {
        // Without a device argument the frame goes to mDevice. The refusal test passes a second
        // device to get a frame with equal traits in another place.
        const CCudaFrameDevicePtr& on = device ? device : mDevice;
        const CAbstractFrameSpec spec(kFrameTypeCuda, on->GetAdapterID(), traits, kFrameMapModeTarget,
                                      kFrameSubtypeDefault);
        CAbstractFramePtr frame = on->MakeFrame(spec);
        EXPECT_TRUE(frame);
        return CrossModuleCast<CCudaFrame>(frame);
    }
    // A blit that assigns to the destination, with default options. Tests for scaling or
    // brightness change mOptions on the returned copy before they run the node.
    static CAbstractFrameConversion Conversion(const CAbstractFrameSpec& source, const CAbstractFrameSpec& dest)
    {
        return CAbstractFrameConversion(CAbstractFrameConversionSource(kFrameAliasModeBlit, source, nullptr),
                                        CAbstractFrameConversionDest(kFrameOpModeAssign, dest, nullptr),
                                        CImageConversionOptions());
    }
    // Returns the node's result instead of asserting on it, so that the same helper serves tests
    // that expect a refusal. Since it runs MemoryToCudaBlit, a fault in that node would show up in
    // the colour tests too.
    AFResult Upload(const CpuPicture& cpu, const CCountedPtr<CCudaFrame>& cuda)
    {
        return RunNode<MemoryToCudaBlit>(Conversion(cpu.frame->GetSpec(), cuda->GetSpec()), mConverter, cpu.frame,
                                         CAbstractFramePtr(cuda));
    }
    // The reverse of Upload. The CPU picture must have the size and format of the device frame, as
    // the node works from the two frames' specs.
    AFResult Download(const CCountedPtr<CCudaFrame>& cuda, const CpuPicture& cpu)
    {
        return RunNode<CudaToMemoryBlit>(Conversion(cuda->GetSpec(), cpu.frame->GetSpec()), mConverter,
                                         CAbstractFramePtr(cuda), cpu.frame);
    }
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The whole
    // allocation is filled, padding included, which the texel test relies on because its reads can
    // go past the picture.
    static void Fill(CpuPicture& picture, unsigned seed)
    {
        std::mt19937 random(seed);
        for (uint8_t& byte : picture.bytes)
            byte = static_cast<uint8_t>(random());
    }
    // The picture's samples of every plane (not the padding); subsampled
    // planes hold (size >> shift) samples as the frame geometry has it.
    static bool SamePlanes(const CpuPicture& a, const CpuPicture& b)
    {
        // Format and size are taken from a alone, so b must match it; the row lengths may differ
        // because each picture steps by its own.
        const int32_t format = a.spec.mFormat.mPixelFormat;
        for (int plane = 0; plane < GetPlaneCount(format); ++plane) {
            const int hs = GetHorizontalShift(format, plane);
            const int vs = GetVerticalShift(format, plane);
            // With a shift of 1 a 33 x 17 picture is compared over 8 rows of 16 elements. The odd
            // last column and row have luma but no chroma of their own.
            const int rows = a.spec.mHeight >> vs;
            const size_t bytes = static_cast<size_t>((a.spec.mWidth >> hs) * GetBytesPerElement(format, plane));
            for (int row = 0; row < rows; ++row)
                if (std::memcmp(a.Row(plane, row), b.Row(plane, row), bytes) != 0) {
                    ADD_FAILURE() << "plane " << plane << " row " << row;
                    return false;
                }
        }
        return true;
    }

    CCudaFrameDevicePtr mDevice;
    CMemoryBufferDevicePtr mMemory;
    CAbstractFrameConverterPtr mConverter;
};

TEST_F(CudaBlitsTest, RoundTripsThroughTheDeviceAreByteIdentical)
{
    struct Case {
        int32_t format;
        int width;
        int height;
    };
    // Mostly odd sizes, where rounding the chroma size up instead of down would copy a wrong
    // number of rows or bytes. 5 x 3 is small enough that padding makes up most of a device row.
    const Case cases[] = {{12, 33, 17}, {12, 1921, 1081}, {1, 35, 19}, {7, 33, 17}, {7, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const CImageTraits traits = Traits(c.format, c.width, c.height);
        CpuPicture in(traits, mMemory);
        // Starts out zeroed, so a copy that reports success without moving data fails the
        // comparison.
        CpuPicture out(traits, mMemory);
        Fill(in, static_cast<unsigned>(c.width));
        CCountedPtr<CCudaFrame> cuda = MakeCuda(traits);
        ASSERT_TRUE(cuda);
        ASSERT_EQ(Upload(in, cuda), 0);
        ASSERT_EQ(Download(cuda, out), 0);
        EXPECT_TRUE(SamePlanes(in, out));
    }
    // Copies that succeed must not log at all, not even a low-level line.
    EXPECT_EQ(mLogger->GetLines().size(), 0u);
}

TEST_F(CudaBlitsTest, CopiesRefuseMismatchesAndReportDriverErrors)
{
    const CImageTraits traits = Traits(12, 64, 32);
    CpuPicture in(traits, mMemory);
    CCountedPtr<CCudaFrame> cuda = MakeCuda(traits);

    // A CPU frame without plane memory is refused before the device is used.
    CImageBufferSpec empty;
    // Fills in only the traits, so the frame has a valid size and format but no plane pointers.
    static_cast<CImageTraits&>(empty) = traits;
    CAbstractFramePtr bare(new CMemoryBufferFrame(empty, mMemory, kFrameMapModeReadWrite));
    EXPECT_EQ(RunNode<MemoryToCudaBlit>(Conversion(bare->GetSpec(), cuda->GetSpec()), mConverter, bare,
                                        CAbstractFramePtr(cuda)),
              kNoxResultInvalidPointer);
    EXPECT_EQ(mLogger->CountLines(5, "Error 80004003 during conversion (Line:2217)."), 1u);
    // Nothing has been uploaded yet in this test, so zero proves that the refusal came before a
    // copy of either plane.
    EXPECT_EQ(mSim.Counters().copiedBytes, 0);

    // Another size, no destination, a destination of the wrong class.
    CpuPicture other(Traits(12, 64, 34), mMemory);
    // 64 x 34 against 64 x 32: the format agrees and just the height differs.
    EXPECT_EQ(Upload(other, cuda), kNoxResultInvalidPointer);
    // A missing destination has a result code of its own, unlike a destination that is present but
    // wrong.
    EXPECT_EQ(RunNode<MemoryToCudaBlit>(Conversion(in.frame->GetSpec(), cuda->GetSpec()), mConverter, in.frame,
                                        nullptr),
              kAFResultIncongruentParameters);
    // The conversion still describes a CUDA destination while the frame passed is a CPU frame, so
    // the node has to check the object it is given and not just the spec.
    EXPECT_EQ(RunNode<MemoryToCudaBlit>(Conversion(in.frame->GetSpec(), cuda->GetSpec()), mConverter, in.frame,
                                        other.frame),
              kNoxResultInvalidPointer);

    // A driver error on the second plane: the first stays copied.
    Fill(in, 7);
    // NV12 is uploaded as two copies, luma and then chroma, so failing the second one leaves the
    // luma on the device. The driver's error number 1 comes back in the low part of 0x8BF40001.
    mSim.failCopy(2);
    mLogger->Clear();
    EXPECT_EQ(Upload(in, cuda), static_cast<int32_t>(0x8BF40001));
    EXPECT_EQ(mLogger->CountLines(5, "Error 8BF40001 during conversion (Line:2258)."), 1u);
    // The download after the failure must work, which also shows that the frame and its context
    // are still usable. One comparison covers the 64 * 32 luma bytes because both pictures have
    // the same layout.
    CpuPicture back(traits, mMemory);
    ASSERT_EQ(Download(cuda, back), 0);
    EXPECT_EQ(std::memcmp(in.Row(0, 0), back.Row(0, 0), 64 * 32), 0);
}

TEST_F(CudaBlitsTest, DeviceCopiesGoRowByRowOnlyWhenRowLengthsDiffer)
{
    // Device rows are padded to 512 bytes: 160 and 800 bytes of pixels.
    CImageTraits narrow = Traits(7, 40, 9);
    CImageTraits wide = narrow;
    // 200 allocated pixels of 4 bytes are 800, which pads to 1024, while 40 pixels are 160 and pad
    // to 512. The pictures are equal and only the row lengths differ.
    wide.mPlaneAllocWidth[0] = 200;
    CpuPicture in(narrow, mMemory);
    Fill(in, 3);
    CCountedPtr<CCudaFrame> a = MakeCuda(narrow);
    CCountedPtr<CCudaFrame> b = MakeCuda(wide);
    CCountedPtr<CCudaFrame> c = MakeCuda(narrow);
    ASSERT_EQ(Upload(in, a), 0);
    // Counts calls since the start of the test, so the expected values below are running totals:
    // rows, then 2 * rows, then one more.
    const auto copies = [&] { return mSim.callCount("cuMemcpyDtoD_v2"); };
    ASSERT_EQ(RunNode<CudaToCudaBlit>(Conversion(a->GetSpec(), b->GetSpec()), mConverter, CAbstractFramePtr(a),
                                      CAbstractFramePtr(b)),
              0);
    // The picture's rows, not the allocation's two spare rows.
    const int rows = a->GetOnDeviceSpec().mBufferSpec.GetEffectiveHeight();
    ASSERT_EQ(a->GetOnDeviceSpec().mBufferSpec.GetPlaneRowCount(0), rows + 2);
    EXPECT_EQ(copies(), rows);
    // The way back goes from 1024-byte rows to 512-byte rows, so both directions of unequal length
    // are covered.
    ASSERT_EQ(RunNode<CudaToCudaBlit>(Conversion(b->GetSpec(), c->GetSpec()), mConverter, CAbstractFramePtr(b),
                                      CAbstractFramePtr(c)),
              0);
    EXPECT_EQ(copies(), 2 * rows);
    CCountedPtr<CCudaFrame> d = MakeCuda(narrow);
    // Remembered so that the next copy's bytes can be told from those of the upload and the
    // earlier copies.
    const long copied = mSim.Counters().copiedBytes;
    ASSERT_EQ(RunNode<CudaToCudaBlit>(Conversion(c->GetSpec(), d->GetSpec()), mConverter, CAbstractFramePtr(c),
                                      CAbstractFramePtr(d)),
              0);
    EXPECT_EQ(copies(), 2 * rows + 1) << "one copy for equal row lengths";
    // The single copy takes whole padded rows of 512 bytes but still leaves out the two spare rows
    // of the allocation.
    EXPECT_EQ(mSim.Counters().copiedBytes - copied, rows * 512);
    // The frame d is the end of the chain in, a, b, c, d, so one comparison here covers the
    // row-by-row copies and the block copy together.
    CpuPicture out(narrow, mMemory);
    ASSERT_EQ(Download(d, out), 0);
    EXPECT_TRUE(SamePlanes(in, out));
}

// A frame in a CUDA array has no linear planes: the device copy hands the
// driver what the frames hold, and the driver's refusal is the result.
TEST_F(CudaBlitsTest, DeviceCopyOfAnArrayFrameReportsTheDriverError)
{
    const CImageTraits bgra = Traits(7, 64, 32);
    // Created outside the block below so that it outlives the frames built over it.
    const CUarray array = MakeArray();
    ASSERT_NE(array, nullptr);
    {
        CCountedPtr<CCudaFrame> plain = MakeCuda(bgra);
        // Constructed directly, since a frame made by the device would get linear planes of its
        // own.
        CCountedPtr<CCudaFrame> inArray(
            new CCudaFrame(mDevice, CudaSpec(bgra), CCudaOnDeviceSpec(bgra, array), CAbstractFrameLockedPtr()));
        mLogger->Clear();
        const AFResult hr = RunNode<CudaToCudaBlit>(Conversion(inArray->GetSpec(), plain->GetSpec()), mConverter,
                                                    CAbstractFramePtr(inArray), CAbstractFramePtr(plain));
        EXPECT_EQ(hr, static_cast<int32_t>(0x8BF40001));
        EXPECT_EQ(mLogger->CountLines(5, "Error 8BF40001 during conversion (Line:2383)."), 1u);
        // One call shows that the node did reach the driver, and that it stopped after the refusal
        // instead of going on with further rows.
        EXPECT_EQ(mSim.callCount("cuMemcpyDtoD_v2"), 1);
    }
    EXPECT_TRUE(DestroyArray(array));
}

// BT.601 and BT.709 video range, in the 0..255 byte scale.
struct Model {
    // Weights of red and blue in luma; green has the rest, 1 - kr - kb. Everything here stays in
    // floating point and is neither rounded nor clamped, so callers round or clamp as their
    // comparison needs.
    double kr, kb;
    void ToYUV(double r, double g, double b, double& y, double& u, double& v) const
    {
        // White gives luma 255, so y = 16 + 219 = 235 and both chroma values are 128. Pure red at
        // BT.601 gives luma 76.2, so y is 81.5, u is 90.2 and v is 240, the upper end of the
        // chroma range.
        const double luma = kr * r + (1 - kr - kb) * g + kb * b;
        y = 16 + 219.0 / 255 * luma;
        u = 128 + 224.0 / 255 * (b - luma) / (2 * (1 - kb));
        v = 128 + 224.0 / 255 * (r - luma) / (2 * (1 - kr));
    }
    void ToRGB(double y, double u, double v, double& r, double& g, double& b) const
    {
        // Undoes ToYUV. Red and blue follow from luma and their own chroma value; green comes last
        // because it is what remains of luma once the other two are known. Values outside the RGB
        // gamut come out below 0 or above 255.
        const double luma = (y - 16) * 255.0 / 219;
        const double pb = (u - 128) * 255.0 / 224;
        const double pr = (v - 128) * 255.0 / 224;
        r = luma + 2 * (1 - kr) * pr;
        b = luma + 2 * (1 - kb) * pb;
        g = (luma - kr * r - kb * b) / (1 - kr - kb);
    }
};

// Members are in the byte order of a BGRA pixel, so {0, 0, 255} in the table below is red and
// {255, 0, 0} is blue.
struct Colour {
    uint8_t b, g, r;
};

const Colour kColours[] = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {0, 0, 255},
                           {255, 0, 0},     {0, 255, 0}, {40, 200, 90},  {230, 20, 140}};

TEST_F(CudaBlitsTest, BGRAToNV12FollowsTheColourModel)
{
    // The kernel name is part of the expectation because the default colour spec and an explicit
    // BT.601 spec share the same matrix: pixels alone could not tell which of the two paths had
    // run.
    struct Case {
        uint32_t colorSpec;
        Model model;
        const char* lumaKernel;
    };
    // Matrix code 1 is BT.709, 6 BT.601; video standard 5 as in the default.
    const Case cases[] = {{CColorSpec::kColorSpecDefault, {0.299, 0.114}, "BGRAToNV12Luma"},
                          {0x06020205, {0.299, 0.114}, "Interleaved32To8"},
                          {0x01020205, {0.2126, 0.0722}, "Interleaved32To8"}};
    const int count = static_cast<int>(std::size(kColours));
    // Widths 16 and 17. At 17 the last luma column has no chroma pair of its own, and the height
    // of 3 does the same for the last row.
    for (int width : {2 * count, 2 * count + 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.colorSpec) + " width " + std::to_string(width));
            // The RGB side carries the colour spec whose matrix applies.
            const CImageTraits rgb = Traits(7, width, 3, c.colorSpec);
            CpuPicture in(rgb, mMemory);
            for (int row = 0; row < 3; ++row)
                for (int x = 0; x < width; ++x) {
                    // Each colour is two pixels wide, so a 2x2 chroma block holds a single colour
                    // and the way a kernel averages has no effect. At width 17 column 16 would
                    // give index 8, and the minimum keeps it at 7, the last colour.
                    const Colour& colour = kColours[std::min(x / 2, count - 1)];
                    uint8_t* pixel = in.Row(0, row) + 4 * x;
                    pixel[0] = colour.b;
                    pixel[1] = colour.g;
                    pixel[2] = colour.r;
                    pixel[3] = 255;
                }
            const CImageTraits nv12 = Traits(12, width, 3, c.colorSpec);
            CCountedPtr<CCudaFrame> bgra = MakeCuda(rgb);
            CCountedPtr<CCudaFrame> yuv = MakeCuda(nv12);
            ASSERT_EQ(Upload(in, bgra), 0);
            // Read after the upload and just before the node runs, so that this index names the
            // node's first launch.
            const int launches = mSim.launchCount();
            ASSERT_EQ(RunNode<CudaBGRAToCudaNV12PlainBlit>(Conversion(bgra->GetSpec(), yuv->GetSpec()), mConverter,
                                                           CAbstractFramePtr(bgra), CAbstractFramePtr(yuv)),
                      0);
            EXPECT_STREQ(mSim.Launch(launches).name, c.lumaKernel);
            CpuPicture out(nv12, mMemory);
            ASSERT_EQ(Download(yuv, out), 0);
            for (int i = 0; i < count; ++i) {
                double y = 0, u = 0, v = 0;
                c.model.ToYUV(kColours[i].r, kColours[i].g, kColours[i].b, y, u, v);
                // Luma is checked at two opposite corners of the block, column 2i of row 0 and
                // column 2i + 1 of row 1, so a shift by one pixel or row would show at the borders
                // between colours.
                EXPECT_NEAR(out.Row(0, 0)[2 * i], y, 1.0) << i;
                EXPECT_NEAR(out.Row(0, 1)[2 * i + 1], y, 1.0) << i;
                // Chroma bytes alternate U and V, so the pair for colour i is at 2i and 2i + 1.
                // The model is limited to 16..240, the video range for chroma.
                EXPECT_NEAR(out.Row(1, 0)[2 * i], std::clamp(u, 16.0, 240.0), 1.0) << i;
                EXPECT_NEAR(out.Row(1, 0)[2 * i + 1], std::clamp(v, 16.0, 240.0), 1.0) << i;
            }
        }
    }
}

TEST_F(CudaBlitsTest, NV12ToBGRAFollowsTheColourModel)
{
    const Model bt601{0.299, 0.114};
    const int count = static_cast<int>(std::size(kColours));
    CpuPicture in(Traits(12, 2 * count, 2), mMemory);
    // The YUV input is computed with the model and not with a node, so an error in the BGRA to
    // NV12 path cannot cancel one in this direction.
    for (int i = 0; i < count; ++i) {
        double y = 0, u = 0, v = 0;
        bt601.ToYUV(kColours[i].r, kColours[i].g, kColours[i].b, y, u, v);
        for (int row = 0; row < 2; ++row)
            in.Row(0, row)[2 * i] = in.Row(0, row)[2 * i + 1] = static_cast<uint8_t>(std::lround(y));
        in.Row(1, 0)[2 * i] = static_cast<uint8_t>(std::lround(u));
        in.Row(1, 0)[2 * i + 1] = static_cast<uint8_t>(std::lround(v));
    }
    CCountedPtr<CCudaFrame> yuv = MakeCuda(Traits(12, 2 * count, 2));
    CCountedPtr<CCudaFrame> bgra = MakeCuda(Traits(7, 2 * count, 2));
    ASSERT_EQ(Upload(in, yuv), 0);
    ASSERT_EQ(RunNode<CudaNV12ToCudaBGRABlit>(Conversion(yuv->GetSpec(), bgra->GetSpec()), mConverter,
                                              CAbstractFramePtr(yuv), CAbstractFramePtr(bgra)),
              0);
    CpuPicture out(Traits(7, 2 * count, 2), mMemory);
    ASSERT_EQ(Download(bgra, out), 0);
    for (int i = 0; i < count; ++i) {
        // 8 * i steps over i blocks of two 4-byte pixels and the extra 4 moves to the right-hand
        // pixel. Together with row 1 this is the lower right pixel of the block. As an example of
        // the tolerance, half a step in y moves blue by about 0.58 and half a step in u by about
        // 1.01, so 1.59 before the output is rounded.
        const uint8_t* pixel = out.Row(0, 1) + 8 * i + 4;
        // Rounding of the stored YUV moves the result by up to about 2.
        EXPECT_NEAR(pixel[0], kColours[i].b, 2.0) << i;
        EXPECT_NEAR(pixel[1], kColours[i].g, 2.0) << i;
        EXPECT_NEAR(pixel[2], kColours[i].r, 2.0) << i;
    }
}

// With insets the plain colour nodes convert the source's region (the
// picture inside the insets), read from its origin, into the destination's
// first samples; nothing else of the destination changes.
TEST_F(CudaBlitsTest, ColourNodesConvertTheSourceRegionFromItsOrigin)
{
    CImageTraits bgraTraits = Traits(7, 64, 32);
    // Insets of 16 at the left and right and 8 at the top and bottom, so the region covers columns
    // 16 to 47 and rows 8 to 23.
    bgraTraits.mGeometry.mOverscan = {16, 8, 16, 8};
    CImageTraits nv12Traits = bgraTraits;
    nv12Traits.mFormat.mPixelFormat = 12;
    const auto inRegion = [](int x, int y) { return x >= 16 && x < 48 && y >= 8 && y < 24; };
    const int width = 32;  // the region: 64 less both insets, 32 less both
    const int height = 16;

    // BGRA to NV12: white inside the region, black around it.
    CpuPicture bgraIn(bgraTraits, mMemory);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* pixel = bgraIn.Row(0, y) + 4 * x;
            // Sets the three colour bytes. Because the pixel at (0, 0) is black, a node that read
            // from the plane's origin instead of the region's would write 16 where 235 is
            // expected.
            std::memset(pixel, inRegion(x, y) ? 255 : 0, 3);
            pixel[3] = 255;
        }
    CpuPicture nv12Before(nv12Traits, mMemory);
    // 77 is neither the converted white (235 and 128) nor black (16), so any sample the node
    // should not have touched can be recognised.
    std::fill(nv12Before.bytes.begin(), nv12Before.bytes.end(), 77);
    CCountedPtr<CCudaFrame> bgra = MakeCuda(bgraTraits);
    CCountedPtr<CCudaFrame> nv12 = MakeCuda(nv12Traits);
    ASSERT_EQ(Upload(bgraIn, bgra), 0);
    // The destination is uploaded before the node runs, so that its old contents are known on the
    // device.
    ASSERT_EQ(Upload(nv12Before, nv12), 0);
    ASSERT_EQ(RunNode<CudaBGRAToCudaNV12PlainBlit>(Conversion(bgra->GetSpec(), nv12->GetSpec()), mConverter,
                                                   CAbstractFramePtr(bgra), CAbstractFramePtr(nv12)),
              0);
    CpuPicture nv12Out(nv12Traits, mMemory);
    ASSERT_EQ(Download(nv12, nv12Out), 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(nv12Out.Row(0, y)[x], x < width && y < height ? 235 : 77) << x << "," << y;
    // One chroma row serves two luma rows, so the region's 16 rows give 8. Across, 32 bytes are 16
    // U and V pairs, which is the same byte count as the luma width.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(nv12Out.Row(1, y)[x], x < width && y < height / 2 ? 128 : 77) << x << "," << y;

    // NV12 to BGRA: white luma inside the region, black around it.
    CpuPicture nv12In(nv12Traits, mMemory);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            nv12In.Row(0, y)[x] = inRegion(x, y) ? 235 : 16;
    // Neutral chroma over the whole picture, so only luma separates the region from its
    // surroundings.
    for (int y = 0; y < 16; ++y)
        std::memset(nv12In.Row(1, y), 128, 64);
    CpuPicture bgraBefore(bgraTraits, mMemory);
    std::fill(bgraBefore.bytes.begin(), bgraBefore.bytes.end(), 77);
    // Both device frames are used again with their roles swapped; uploading over them removes the
    // results of the first half.
    ASSERT_EQ(Upload(nv12In, nv12), 0);
    ASSERT_EQ(Upload(bgraBefore, bgra), 0);
    ASSERT_EQ(RunNode<CudaNV12ToCudaBGRABlit>(Conversion(nv12->GetSpec(), bgra->GetSpec()), mConverter,
                                              CAbstractFramePtr(nv12), CAbstractFramePtr(bgra)),
              0);
    CpuPicture bgraOut(bgraTraits, mMemory);
    ASSERT_EQ(Download(bgra, bgraOut), 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* pixel = bgraOut.Row(0, y) + 4 * x;
            if (x < width && y < height) {
                // Luma 235 maps to 255, and one step is left for the kernel's rounding.
                EXPECT_GE(pixel[0], 254) << x << "," << y;
                EXPECT_GE(pixel[1], 254) << x << "," << y;
                EXPECT_GE(pixel[2], 254) << x << "," << y;
            } else {
                ASSERT_EQ(pixel[0], 77) << x << "," << y;
            }
        }
    EXPECT_EQ(mSim.stickyError(), 0);
}

TEST_F(CudaBlitsTest, ColourNodesRefuseWhatTheyCannotServe)
{
    CCudaFrameDevicePtr second = MakeDevice(1);
    CCountedPtr<CCudaFrame> bgra = MakeCuda(Traits(7, 16, 8));
    CCountedPtr<CCudaFrame> nv12 = MakeCuda(Traits(12, 16, 8));
    CCountedPtr<CCudaFrame> taller = MakeCuda(Traits(12, 16, 10));
    CCountedPtr<CCudaFrame> uyvy = MakeCuda(Traits(4, 16, 8));
    // Same traits as nv12 but on the second device, so only the device can be the reason for
    // refusing it.
    CCountedPtr<CCudaFrame> elsewhere = MakeCuda(Traits(12, 16, 8), second);
    struct Case {
        const char* what;
        CCountedPtr<CCudaFrame> destination;
        AFResult code;
        // Null means that no log line is checked for the case, just the result code and the launch
        // count.
        const char* report;
    };
    const Case cases[] = {
        {"another size", taller, kNoxResultInvalidArgument, "Error 80070057 during conversion (Line:2421)."},
        {"UYVY", uyvy, kAFResultPixelFormatNotSupported, "Error 8BF5000D during conversion (Line:2417)."},
        {"another device", elsewhere, kNoxResultInvalidPointer, "Error 80004003 during conversion (Line:2414)."},
        {"no destination", nullptr, kAFResultIncongruentParameters, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mLogger->Clear();
        const int launches = mSim.launchCount();
        // With no destination frame the conversion borrows the spec of nv12, so it stays well
        // formed and the missing frame is the only thing wrong.
        const CAbstractFrameSpec destSpec = c.destination ? c.destination->GetSpec() : nv12->GetSpec();
        EXPECT_EQ(RunNode<CudaBGRAToCudaNV12PlainBlit>(Conversion(bgra->GetSpec(), destSpec), mConverter,
                                                       CAbstractFramePtr(bgra), CAbstractFramePtr(c.destination)),
                  c.code);
        if (c.report) {
            EXPECT_EQ(mLogger->CountLines(5, c.report), 1u);
        }
        // A refusal has to come before any kernel starts, since a luma pass that had already run
        // would leave the destination half written.
        EXPECT_EQ(mSim.launchCount(), launches);
    }
}

// A frame in a CUDA array has no planes the NV12 to BGRA kernel could read or
// write: refused on either side, nothing launched.
TEST_F(CudaBlitsTest, NV12ToBGRARefusesArrayBackedFrames)
{
    const CImageTraits nv12 = Traits(12, 64, 32);
    const CImageTraits bgra = Traits(7, 64, 32);
    // One array backs the NV12 and the BGRA frame. Its layout would not suit NV12, but that has no
    // effect as both conversions are refused before a pixel is read.
    const CUarray array = MakeArray();
    ASSERT_NE(array, nullptr);
    {
        CCountedPtr<CCudaFrame> plainNV12 = MakeCuda(nv12);
        CCountedPtr<CCudaFrame> plainBGRA = MakeCuda(bgra);
        CCountedPtr<CCudaFrame> arrayNV12(
            new CCudaFrame(mDevice, CudaSpec(nv12), CCudaOnDeviceSpec(nv12, array), CAbstractFrameLockedPtr()));
        CCountedPtr<CCudaFrame> arrayBGRA(
            new CCudaFrame(mDevice, CudaSpec(bgra), CCudaOnDeviceSpec(bgra, array), CAbstractFrameLockedPtr()));
        // These pairs hold further references to the array frames. They end with the block, before
        // the array is destroyed.
        const std::pair<CCountedPtr<CCudaFrame>, CCountedPtr<CCudaFrame>> pairs[] = {{arrayNV12, plainBGRA},
                                                                                     {plainNV12, arrayBGRA}};
        for (const auto& [from, to] : pairs) {
            mLogger->Clear();
            const int launches = mSim.launchCount();
            EXPECT_EQ(RunNode<CudaNV12ToCudaBGRABlit>(Conversion(from->GetSpec(), to->GetSpec()), mConverter,
                                                      CAbstractFramePtr(from), CAbstractFramePtr(to)),
                      kAFResultIncongruentParameters);
            EXPECT_EQ(mLogger->CountLines(5, "Error 8BF5000F during conversion (Line:2683)."), 1u);
            EXPECT_EQ(mSim.launchCount(), launches);
        }
    }
    EXPECT_TRUE(DestroyArray(array));
    EXPECT_EQ(mSim.stickyError(), 0);
}

// The texture node gives what the plain node gives, within 2.
TEST_F(CudaBlitsTest, TextureNodeToNV12AgreesWithThePlainNode)
{
    const int count = static_cast<int>(std::size(kColours));
    for (int width : {2 * count, 2 * count + 1}) {
        SCOPED_TRACE(width);
        CpuPicture in(Traits(7, width, 4), mMemory);
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < width; ++x) {
                const Colour& colour = kColours[std::min(x / 2, count - 1)];
                uint8_t* pixel = in.Row(0, row) + 4 * x;
                pixel[0] = colour.b;
                pixel[1] = colour.g;
                pixel[2] = colour.r;
                pixel[3] = 255;
            }
        CCountedPtr<CCudaFrame> bgra = MakeCuda(Traits(7, width, 4));
        CCountedPtr<CCudaFrame> plain = MakeCuda(Traits(12, width, 4));
        CCountedPtr<CCudaFrame> textured = MakeCuda(Traits(12, width, 4));
        ASSERT_EQ(Upload(in, bgra), 0);
        // Made for the plain destination and used for both nodes; the two destinations have equal
        // traits on the same device, so one conversion describes either.
        const CAbstractFrameConversion conversion = Conversion(bgra->GetSpec(), plain->GetSpec());
        ASSERT_EQ(RunNode<CudaBGRAToCudaNV12PlainBlit>(conversion, mConverter, CAbstractFramePtr(bgra),
                                                       CAbstractFramePtr(plain)),
                  0);
        const int launches = mSim.launchCount();
        ASSERT_EQ(RunNode<CudaRGB32ToCudaSemiPlanarTexBlit>(conversion, mConverter, CAbstractFramePtr(bgra),
                                                            CAbstractFramePtr(textured)),
                  0);
        // The texture node makes two launches in a fixed order, luma first and then subsampled
        // chroma.
        EXPECT_STREQ(mSim.Launch(launches).name, "Interleaved32TextureTo8_0");
        EXPECT_STREQ(mSim.Launch(launches + 1).name, "Interleaved32TextureToInterleaved16SubsampleXY_0");
        CpuPicture a(Traits(12, width, 4), mMemory);
        CpuPicture b(Traits(12, width, 4), mMemory);
        ASSERT_EQ(Download(plain, a), 0);
        ASSERT_EQ(Download(textured, b), 0);
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < width; ++x)
                ASSERT_NEAR(a.Row(0, row)[x], b.Row(0, row)[x], 2) << row << "," << x;
        // Integer division drops the odd column: width 17 gives 8 pairs and so 16 bytes per chroma
        // row, of which the picture's 4 rows give 2.
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 2 * (width / 2); ++x)
                ASSERT_NEAR(a.Row(1, row)[x], b.Row(1, row)[x], 2) << row << "," << x;
    }
    EXPECT_EQ(mSim.stickyError(), 0);
}

TEST_F(CudaBlitsTest, RGB32CopyRunsTheTextureKernelOrTheMatrix)
{
    CpuPicture in(Traits(7, 21, 7), mMemory);
    // Random bytes include the alpha channel, so the copy has to carry it over unchanged as well.
    Fill(in, 11);
    CCountedPtr<CCudaFrame> source = MakeCuda(Traits(7, 21, 7));
    CCountedPtr<CCudaFrame> copy = MakeCuda(Traits(7, 21, 7));
    ASSERT_EQ(Upload(in, source), 0);
    CAbstractFrameConversion conversion = Conversion(source->GetSpec(), copy->GetSpec());
    int launches = mSim.launchCount();
    ASSERT_EQ(RunNode<CudaRGB32ToCudaRGB32Blit>(conversion, mConverter, CAbstractFramePtr(source),
                                                CAbstractFramePtr(copy)),
              0);
    EXPECT_STREQ(mSim.Launch(launches).name, "Interleaved32Texture_0");
    CpuPicture out(Traits(7, 21, 7), mMemory);
    ASSERT_EQ(Download(copy, out), 0);
    EXPECT_TRUE(SamePlanes(in, out));

    // Any non-default colour option should do to make a plain texel copy wrong; here a brightness
    // of 0.1 moves the node to the kernel that applies a matrix. For this second run only the
    // kernel's name is checked, not the pixels.
    conversion.mOptions.mBrightness = 0.1;
    launches = mSim.launchCount();
    ASSERT_EQ(RunNode<CudaRGB32ToCudaRGB32Blit>(conversion, mConverter, CAbstractFramePtr(source),
                                                CAbstractFramePtr(copy)),
              0);
    EXPECT_STREQ(mSim.Launch(launches).name, "Interleaved32TextureTo32_0");
}

TEST_F(CudaBlitsTest, TransformParametersMapDestinationToSource)
{
    struct Case {
        int destWidth;
        int destHeight;
        float xScale;
        float yScale;
    };
    // The scale is source size over destination size, because the kernel walks destination pixels
    // and looks up the source: 64 / 256 is 0.25 and 32 / 64 is 0.5.
    const Case cases[] = {{64, 32, 1.0f, 1.0f}, {256, 32, 0.25f, 1.0f}, {128, 64, 0.5f, 0.5f}};
    CCountedPtr<CCudaFrame> source = MakeCuda(Traits(7, 64, 32));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destWidth);
        CCountedPtr<CCudaFrame> dest = MakeCuda(Traits(12, c.destWidth, c.destHeight));
        // Low-quality resampling stretches the source over the destination.
        CAbstractFrameConversion conversion = Conversion(source->GetSpec(), dest->GetSpec());
        conversion.mOptions.mScalingMode = kResampleLow;
        const CCudaTransformPars pars(source->GetOnDeviceSpec(), dest->GetOnDeviceSpec(), conversion, mLogger);
        ASSERT_TRUE(pars.mValid);
        EXPECT_FLOAT_EQ(pars.mTexTransform[0], c.xScale);
        EXPECT_FLOAT_EQ(pars.mTexTransform[1], c.yScale);
        // The last two entries are offsets, and they stay at 0.5 whatever the scale is.
        EXPECT_FLOAT_EQ(pars.mTexTransform[2], 0.5f);
        EXPECT_FLOAT_EQ(pars.mTexTransform[3], 0.5f);
        // An NV12 destination limits luma to 16..235. The RGB destination further down gets
        // 0..255.
        EXPECT_EQ(pars.mClampMin, 16);
        EXPECT_EQ(pars.mClampMax, 235);
    }
    CCountedPtr<CCudaFrame> bgra = MakeCuda(Traits(7, 64, 32));
    const CCudaTransformPars rgb(source->GetOnDeviceSpec(), bgra->GetOnDeviceSpec(),
                                 Conversion(source->GetSpec(), bgra->GetSpec()), mLogger);
    EXPECT_EQ(rgb.mClampMin, 0);
    EXPECT_EQ(rgb.mClampMax, 255);

    CCudaOnDeviceSpec arrayBacked = bgra->GetOnDeviceSpec();
    // Only a non-null value is needed to mark the spec as array-backed. The address is no real
    // array, so this spec must not be used for anything that touches the driver.
    arrayBacked.mArray = reinterpret_cast<CUarray>(&arrayBacked);
    mLogger->Clear();
    const CCudaTransformPars refused(source->GetOnDeviceSpec(), arrayBacked,
                                     Conversion(source->GetSpec(), bgra->GetSpec()), mLogger);
    EXPECT_FALSE(refused.mValid);
    EXPECT_EQ(mLogger->CountLines(5, "Cuda module can only handle non-array destination frames."), 1u);

    // Without scaling a larger source does not fit.
    CCountedPtr<CCudaFrame> small = MakeCuda(Traits(12, 16, 8));
    CAbstractFrameConversion unscaled = Conversion(source->GetSpec(), small->GetSpec());
    unscaled.mOptions.mScalingMode = kScalingNone;
    mLogger->Clear();
    const CCudaTransformPars tooBig(source->GetOnDeviceSpec(), small->GetOnDeviceSpec(), unscaled, mLogger);
    EXPECT_FALSE(tooBig.mValid);
    // A refused transform is left zeroed instead of half filled in.
    EXPECT_EQ(tooBig.mTexTransform[0], 0.0f);
    ASSERT_EQ(mLogger->GetLines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the sizes in the message free.
    EXPECT_EQ(mLogger->GetLines()[0].text.rfind("Cuda can't fit ", 0), 0u) << mLogger->GetLines()[0].text;
}

// libswscale's side of a comparison: planes of its own, chroma rounded up.
struct SwsPicture {
    // The second plane is used by NV12 only. For BGRA its stride stays 0 and its vector empty, and
    // the Swscale helper tells the output format by that stride.
    std::vector<uint8_t> planes[2];
    int strides[2] = {0, 0};
    int rows[2] = {0, 0};

    SwsPicture(int32_t format, int width, int height)
    {
        // Rows of whole 64-byte blocks, as libswscale's vector code likes.
        const auto aligned = [](int bytes) { return (bytes + 63) & ~63; };
        if (format == 12) {
            strides[0] = aligned(width);
            // At 35 x 19 this is 18 pairs, or 36 bytes padded to 64, and the rows below come to
            // 10. The frame geometry rounds down and holds 17 pairs in 9 rows.
            strides[1] = aligned(2 * ((width + 1) / 2));
            rows[0] = height;
            rows[1] = (height + 1) / 2;
        } else {
            strides[0] = aligned(4 * width);
            rows[0] = height;
        }
        for (int plane = 0; plane < 2; ++plane)
            planes[plane].assign(static_cast<size_t>(strides[plane]) * rows[plane], 0);
    }
    // An NV12 CPU picture; the chroma column and row the frame geometry does
    // not hold repeat the last ones held.
    static SwsPicture FromNV12(const CpuPicture& cpu)
    {
        const int width = cpu.spec.mWidth;
        const int height = cpu.spec.mHeight;
        SwsPicture out(12, width, height);
        for (int y = 0; y < height; ++y)
            std::memcpy(out.Row(0, y), cpu.Row(0, y), static_cast<size_t>(width));
        // What the CPU picture really holds. The minimum of 1 keeps the last index from becoming
        // negative for a picture one pixel wide or high.
        const int pairs = std::max(width >> 1, 1);
        const int chromaRows = std::max(height >> 1, 1);
        // At width 35 the loop asks for pairs 0 to 17 and the picture holds 0 to 16, so pair 17
        // repeats pair 16. Rows are extended in the same way.
        for (int y = 0; y < out.rows[1]; ++y)
            for (int x = 0; x < (width + 1) / 2; ++x)
                std::memcpy(out.Row(1, y) + 2 * x, cpu.Row(1, std::min(y, chromaRows - 1)) + 2 * std::min(x, pairs - 1),
                            2);
        return out;
    }
    uint8_t* Row(int plane, int row) { return planes[plane].data() + static_cast<size_t>(row) * strides[plane]; }
};

// Point-sampled libswscale conversion with the given matrix (SWS_CS_*), the
// YUV side at video range.
void Swscale(AVPixelFormat inFormat, const uint8_t* const inPlanes[4], const int inStrides[4], int inWidth,
             int inHeight, AVPixelFormat outFormat, SwsPicture& out, int outWidth, int outHeight, int space)
{
    // Point sampling takes single source samples instead of blending them, and the other two flags
    // ask for accurate, reproducible rounding, so that differences come from the conversion itself
    // and not from a filter.
    SwsContext* sws = sws_getContext(inWidth, inHeight, inFormat, outWidth, outHeight, outFormat,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    // This leaves just the helper. The caller goes on with a zeroed output picture, whose
    // comparison is then likely to fail as well.
    ASSERT_NE(sws, nullptr);
    const int* coefficients = sws_getCoefficients(space);
    // The zeros after the tables select video range on both sides, and 1 << 16 is 1.0 in 16.16
    // fixed point, so brightness, contrast and saturation change nothing.
    sws_setColorspaceDetails(sws, coefficients, 0, coefficients, 0, 0, 1 << 16, 1 << 16);
    uint8_t* outPlanes[4] = {out.planes[0].data(), out.planes[1].empty() ? nullptr : out.planes[1].data()};
    const int outStrides[4] = {out.strides[0], out.strides[1]};
    sws_scale(sws, inPlanes, inStrides, 0, inHeight, outPlanes, outStrides);
    sws_freeContext(sws);
}

void Swscale(const CpuPicture& in, SwsPicture& out, int outWidth, int outHeight, int space)
{
    const bool nv12 = in.spec.mFormat.mPixelFormat == 12;
    // NV12 goes through a copy because libswscale reads chroma rounded up, which at odd sizes is
    // more than the frame holds. BGRA has no such gap: the copy is an empty picture and libswscale
    // reads the input in place.
    SwsPicture copy = nv12 ? SwsPicture::FromNV12(in) : SwsPicture(7, 0, 0);
    const uint8_t* planes[4] = {in.Row(0, 0)};
    int strides[4] = {static_cast<int>(in.spec.GetPlaneRowBytes(0))};
    if (nv12) {
        planes[0] = copy.planes[0].data();
        planes[1] = copy.planes[1].data();
        strides[0] = copy.strides[0];
        strides[1] = copy.strides[1];
    }
    // The output format follows from whether the output picture has a second plane.
    Swscale(nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA, planes, strides, in.spec.mWidth, in.spec.mHeight,
            out.strides[1] ? AV_PIX_FMT_NV12 : AV_PIX_FMT_BGRA, out, outWidth, outHeight, space);
}

// The largest difference seen and where.
struct Worst {
    // Keeps the worst sample instead of asserting on each one, so a faulty node on a 1920 x 1080
    // picture gives one message with a position, not millions.
    double value = 0;
    std::string where = "nowhere";
    void See(double got, double want, int plane, int x, int y)
    {
        const double difference = std::abs(got - want);
        // Strictly greater, so among equal differences the first one seen keeps its place in the
        // report.
        if (difference > value) {
            value = difference;
            where = "plane " + std::to_string(plane) + " at " + std::to_string(x) + "," + std::to_string(y) +
                    ": " + std::to_string(got) + " for " + std::to_string(want);
        }
    }
};

enum class ColourNode { kPlain, kTexture, kToBGRA };

// One table of pictures whose chroma is constant over 2x2 blocks, at 1080p
// and at an odd size: each colour node stays within 1 of the colour model
// and within 2 of the CPU converter and of libswscale.
TEST_F(CudaBlitsTest, ColourNodesAgreeWithTheModelTheCPUConverterAndLibswscale)
{
    struct Case {
        ColourNode node;
        int width;
        int height;
        uint32_t colorSpec;
        Model model;
        int swsSpace;
        // Allowed difference from libswscale, in 8-bit steps. Cases that give no value get 2.
        double peerTolerance = 2;
    };
    const Model bt601{0.299, 0.114};
    const Model bt709{0.2126, 0.0722};
    const uint32_t fixed = CColorSpec::kColorSpecDefault;
    const uint32_t matrix601 = 0x06020205;
    const uint32_t matrix709 = 0x01020205;
    const Case cases[] = {
        {ColourNode::kPlain, 1920, 1080, fixed, bt601, SWS_CS_ITU601},
        {ColourNode::kPlain, 35, 19, fixed, bt601, SWS_CS_ITU601},
        {ColourNode::kPlain, 34, 18, matrix709, bt709, SWS_CS_ITU709},
        {ColourNode::kPlain, 1920, 1080, matrix601, bt601, SWS_CS_ITU601},
        {ColourNode::kPlain, 1920, 1080, matrix709, bt709, SWS_CS_ITU709},
        {ColourNode::kPlain, 35, 19, matrix709, bt709, SWS_CS_ITU709},
        {ColourNode::kTexture, 1920, 1080, fixed, bt601, SWS_CS_ITU601},
        {ColourNode::kTexture, 1920, 1080, matrix709, bt709, SWS_CS_ITU709},
        {ColourNode::kTexture, 35, 19, matrix601, bt601, SWS_CS_ITU601},
        {ColourNode::kTexture, 34, 18, fixed, bt601, SWS_CS_ITU601},
        {ColourNode::kToBGRA, 1920, 1080, fixed, bt601, SWS_CS_ITU601},
        {ColourNode::kToBGRA, 35, 19, fixed, bt601, SWS_CS_ITU601},
        // libswscale's vector NV12 to BGRA itself strays up to 3 from the model
        // (2 from the nodes at BT.601 in this picture).
        {ColourNode::kToBGRA, 1920, 1080, matrix709, bt709, SWS_CS_ITU709, 3},
        {ColourNode::kToBGRA, 35, 19, matrix709, bt709, SWS_CS_ITU709},
        {ColourNode::kToBGRA, 34, 18, matrix709, bt709, SWS_CS_ITU709, 3},
    };
    // Each case checks one result against three references, and they do different work: the model
    // fixes the absolute colour within 1, while the two converters show that the layout and the
    // chroma positions agree with other code.
    for (const Case& c : cases) {
        SCOPED_TRACE("node " + std::to_string(static_cast<int>(c.node)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " colour spec " + std::to_string(c.colorSpec));
        const int w = c.width;
        const int h = c.height;
        const bool toYUV = c.node != ColourNode::kToBGRA;
        const CImageTraits rgb = Traits(7, w, h, c.colorSpec);
        const CImageTraits yuv = Traits(12, w, h, c.colorSpec);
        const CImageTraits& inTraits = toYUV ? rgb : yuv;
        const CImageTraits& outTraits = toYUV ? yuv : rgb;
        // Seeded from the width and colour spec, so a picture is the same on each run and for each
        // node that is tested with that width and spec.
        std::mt19937 random(static_cast<unsigned>(w + c.colorSpec));
        CpuPicture in(inTraits, mMemory);
        if (toYUV) {
            // One colour per 2x2 block makes the subsampled chroma independent of how a converter
            // averages. The inner conditions cut the block at an odd edge: at width 35 the block
            // at x = 34 is one pixel wide.
            for (int y = 0; y < h; y += 2)
                for (int x = 0; x < w; x += 2) {
                    // The top byte is alpha, which is byte 3 of the pixel on a little-endian
                    // machine.
                    const uint32_t colour = static_cast<uint32_t>(random()) | 0xFF000000u;
                    for (int dy = 0; dy < 2 && y + dy < h; ++dy)
                        for (int dx = 0; dx < 2 && x + dx < w; ++dx)
                            std::memcpy(in.Row(0, y + dy) + 4 * (x + dx), &colour, 4);
                }
        } else {
            // Colours in the gamut, constant over each 2x2 block, through the model.
            for (int y = 0; y < 2 * (h >> 1); y += 2)
                for (int x = 0; x < 2 * (w >> 1); x += 2) {
                    const uint32_t colour = static_cast<uint32_t>(random());
                    double luma = 0, u = 0, v = 0;
                    c.model.ToYUV(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, luma, u, v);
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            in.Row(0, y + dy)[x + dx] = static_cast<uint8_t>(std::lround(luma));
                    // x is even here, so byte x is the U and x + 1 the V of pair x / 2.
                    in.Row(1, y >> 1)[x] = static_cast<uint8_t>(std::lround(u));
                    in.Row(1, y >> 1)[x + 1] = static_cast<uint8_t>(std::lround(v));
                }
            // An odd last column and row of their own luma.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (x >= 2 * (w >> 1) || y >= 2 * (h >> 1))
                        in.Row(0, y)[x] = static_cast<uint8_t>(16 + random() % 220);
        }

        CCountedPtr<CCudaFrame> source = MakeCuda(inTraits);
        CCountedPtr<CCudaFrame> dest = MakeCuda(outTraits);
        ASSERT_EQ(Upload(in, source), 0);
        const CAbstractFrameConversion conversion = Conversion(source->GetSpec(), dest->GetSpec());
        const CAbstractFramePtr from(source);
        const CAbstractFramePtr to(dest);
        if (c.node == ColourNode::kPlain)
            ASSERT_EQ(RunNode<CudaBGRAToCudaNV12PlainBlit>(conversion, mConverter, from, to), 0);
        else if (c.node == ColourNode::kTexture)
            ASSERT_EQ(RunNode<CudaRGB32ToCudaSemiPlanarTexBlit>(conversion, mConverter, from, to), 0);
        else
            ASSERT_EQ(RunNode<CudaNV12ToCudaBGRABlit>(conversion, mConverter, from, to), 0);
        CpuPicture got(outTraits, mMemory);
        ASSERT_EQ(Download(dest, got), 0);

        CpuPicture cpu(outTraits, mMemory);
        // The CPU converter applies the matrix only to opaque RGB.
        CImageBufferSpec cpuIn = in.spec;
        CImageBufferSpec cpuOut = cpu.spec;
        (toYUV ? cpuIn : cpuOut).mFlags |= 0xFFFFu << kImageFlagAlphaShift;
        // It takes 4:2:0 pictures of even size only; it refuses others with a line.
        CCountedPtr<CCapturingRelayLogger> cpuLog(new CCapturingRelayLogger);
        QVBasicConverter(cpuLog).Convert(cpuIn, cpuOut, CImageConversionOptions());
        const auto& lines = cpuLog->GetLines();
        // The converter's outcome is read from its log: no line at level 5 or above means that the
        // picture was converted.
        const bool cpuConverted =
            std::none_of(lines.begin(), lines.end(), [](const auto& line) { return line.level >= 5; });
        // Both directions are checked. If an odd size were suddenly accepted this would fail, and
        // the skipped comparison below would have to be looked at again.
        EXPECT_EQ(cpuConverted, w % 2 == 0 && h % 2 == 0);
        SwsPicture sws(outTraits.mFormat.mPixelFormat, w, h);
        Swscale(in, sws, w, h, c.swsSpace);

        Worst model;
        Worst converter;
        Worst peer;
        // At sizes its vector code does not take, libswscale interpolates
        // chroma between the sample positions of NV12: there only pixels at
        // those positions are compared.
        const bool swsInterpolates = !toYUV && (w % 2 != 0 || h % 2 != 0);
        // The model in 8 bits; the CPU converter where the frame holds chroma.
        const auto see = [&](double want, int plane, int x, int offset, int y, uint8_t* cpuRow, uint8_t* swsRow,
                             bool held = true) {
            // plane, x and y are used for the report and the sampling rule, while offset is the
            // byte within the row; for BGRA the two differ, as offset is 4 * x plus the channel.
            const double value = got.Row(plane, y)[offset];
            model.See(value, std::round(want), plane, x, y);
            // If the converter refused the picture its output is just zeros. The comparison is
            // then skipped and the worst difference stays 0.
            if (held && cpuConverted)
                converter.See(value, cpuRow[offset], plane, x, y);
            if (!swsInterpolates || (x % 2 == 0 && y % 2 == 0))
                peer.See(value, swsRow[offset], plane, x, y);
        };
        if (toYUV) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* pixel = in.Row(0, y) + 4 * x;
                    double luma = 0, u = 0, v = 0;
                    c.model.ToYUV(pixel[2], pixel[1], pixel[0], luma, u, v);
                    see(luma, 0, x, x, y, cpu.Row(0, y), sws.Row(0, y));
                }
            for (int y = 0; y < h >> 1; ++y)
                for (int x = 0; x < w >> 1; ++x) {
                    // The top left pixel of the 2x2 block: row 2 * y, and 8 bytes for each two
                    // pixels. Any pixel of the block would do since it has a single colour.
                    const uint8_t* pixel = in.Row(0, 2 * y) + 8 * x;
                    double luma = 0, u = 0, v = 0;
                    c.model.ToYUV(pixel[2], pixel[1], pixel[0], luma, u, v);
                    see(std::clamp(u, 16.0, 240.0), 1, x, 2 * x, y, cpu.Row(1, y), sws.Row(1, y));
                    see(std::clamp(v, 16.0, 240.0), 1, x, 2 * x + 1, y, cpu.Row(1, y), sws.Row(1, y));
                }
        } else {
            // An odd last column and row take the last chroma the frame holds.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // At width 35 column 34 would ask for pair 17, but the last one held is 16.
                    // The kernel has to repeat it in the same way for the picture to match.
                    const int pair = std::min(x >> 1, (w >> 1) - 1);
                    const int row = std::min(y >> 1, (h >> 1) - 1);
                    const uint8_t* uv = in.Row(1, row) + 2 * pair;
                    double bgr[3] = {0, 0, 0};
                    // ToRGB returns red, green and blue in that order, so the array is passed from
                    // its end to get the byte order of the pixel.
                    c.model.ToRGB(in.Row(0, y)[x], uv[0], uv[1], bgr[2], bgr[1], bgr[0]);
                    const bool held = x < 2 * (w >> 1) && y < 2 * (h >> 1);
                    // Channel 3 is alpha, which must be 255 as NV12 has none. The colours are
                    // clamped because stored luma and chroma can lie outside the RGB gamut, above
                    // all at an odd edge with luma of its own.
                    for (int k = 0; k < 4; ++k)
                        see(k < 3 ? std::clamp(bgr[k], 0.0, 255.0) : 255.0, 0, x, 4 * x + k, y, cpu.Row(0, y),
                            sws.Row(0, y), held);
                }
        }
        EXPECT_LE(model.value, 1.0) << "colour model, " << model.where;
        EXPECT_LE(converter.value, 2.0) << "CPU converter, " << converter.where;
        EXPECT_LE(peer.value, c.peerTolerance) << "libswscale, " << peer.where;
    }
    EXPECT_EQ(mSim.stickyError(), 0);
}

// Colour bars whose edges lie on multiples of 8, halved by the texture node,
// match libswscale's point-sampled scale of the same bars within 2.
TEST_F(CudaBlitsTest, TextureNodeHalvesBarsLikeLibswscalePointSampling)
{
    const int w = 256;
    const int h = 128;
    const CImageTraits rgb = Traits(7, w, h);
    const CImageTraits yuv = Traits(12, w / 2, h / 2);
    CpuPicture in(rgb, mMemory);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Bars 32 wide; below row 40 they start 8 later and in another order.
            const int shifted = y >= 40 ? 3 : 0;
            // Above row 40 this is x / 32, so column 0 has colour 0. From row 40 on, column 0
            // gives (0 + 24) / 32 + 3 = 3 and column 8 gives 4. An edge at 8 halves to luma column
            // 4 and chroma pair 2, so no sample straddles two bars.
            const Colour& colour = kColours[((x + (shifted ? 24 : 0)) / 32 + shifted) % std::size(kColours)];
            uint8_t* pixel = in.Row(0, y) + 4 * x;
            pixel[0] = colour.b;
            pixel[1] = colour.g;
            pixel[2] = colour.r;
            pixel[3] = 255;
        }
    CCountedPtr<CCudaFrame> bars = MakeCuda(rgb);
    CCountedPtr<CCudaFrame> half = MakeCuda(yuv);
    ASSERT_EQ(Upload(in, bars), 0);
    CAbstractFrameConversion conversion = Conversion(bars->GetSpec(), half->GetSpec());
    // Needed because the destination is half as large; with scaling off a source larger than the
    // destination is refused.
    conversion.mOptions.mScalingMode = kResampleLow;
    ASSERT_EQ(RunNode<CudaRGB32ToCudaSemiPlanarTexBlit>(conversion, mConverter, CAbstractFramePtr(bars),
                                                        CAbstractFramePtr(half)),
              0);
    CpuPicture got(yuv, mMemory);
    ASSERT_EQ(Download(half, got), 0);
    SwsPicture sws(12, w / 2, h / 2);
    Swscale(in, sws, w / 2, h / 2, SWS_CS_ITU601);
    Worst peer;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
            peer.See(got.Row(0, y)[x], sws.Row(0, y)[x], 0, x, y);
    // A quarter of the source rows, since the picture is halved once by the scaling and once by
    // the subsampling. Across, the 64 pairs take w / 2 bytes.
    for (int y = 0; y < h / 4; ++y)
        for (int x = 0; x < w / 2; ++x)
            peer.See(got.Row(1, y)[x], sws.Row(1, y)[x], 1, x, y);
    EXPECT_LE(peer.value, 2.0) << peer.where;
    EXPECT_EQ(mSim.stickyError(), 0);
}

// At any other factor a pure scaling copy takes, for destination pixel
// (x, y), the texel at (floor(sx * x + 0.5), floor(sy * y + 0.5)) of the
// bound plane, sx and sy being the size ratios as floats; reads past the
// picture land in the plane's padding, clamped to the bound extent.
TEST_F(CudaBlitsTest, TextureScalingReadsTheTexelTheSamplingRuleNames)
{
    struct Case {
        int sourceWidth;
        int sourceHeight;
        int destWidth;
        int destHeight;
    };
    // Ratios above and below 1, some of them not exact as floats, and the fourth with different
    // ratios on the two axes.
    const Case cases[] = {{192, 96, 64, 32}, {64, 32, 128, 64}, {96, 48, 128, 64}, {200, 45, 64, 31}, {24, 8, 200, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " to " +
                     std::to_string(c.destWidth) + "x" + std::to_string(c.destHeight));
        const CImageTraits sourceTraits = Traits(7, c.sourceWidth, c.sourceHeight);
        const CImageTraits destTraits = Traits(7, c.destWidth, c.destHeight);
        CCountedPtr<CCudaFrame> source = MakeCuda(sourceTraits);
        CCountedPtr<CCudaFrame> dest = MakeCuda(destTraits);
        // The CPU side has the device plane's padded rows, so every byte a
        // read can reach is known.
        const CImageBufferSpec& device = source->GetOnDeviceSpec().mBufferSpec;
        // Counts the texels of a padded device row, not of the picture: 64 pixels are 256 bytes,
        // which pad to 512 and give 128 texels.
        const int texels = static_cast<int>(device.GetPlaneRowBytes(0) / 4);
        const int rows = static_cast<int>(device.GetPlaneRowCount(0));
        CImageTraits padded = sourceTraits;
        padded.mPlaneAllocWidth[0] = texels;
        padded.mPlaneAllocHeight[0] = rows;
        CpuPicture in(padded, mMemory);
        // The texel lookup below indexes the CPU copy as if it were the device plane, which holds
        // only if both have the same row length and row count.
        ASSERT_EQ(static_cast<int>(in.spec.GetPlaneRowBytes(0)), 4 * texels);
        ASSERT_EQ(static_cast<int>(in.spec.GetPlaneRowCount(0)), rows);
        Fill(in, static_cast<unsigned>(c.destWidth));
        ASSERT_EQ(Upload(in, source), 0);
        CAbstractFrameConversion conversion = Conversion(source->GetSpec(), dest->GetSpec());
        conversion.mOptions.mScalingMode = kResampleLow;
        const int launches = mSim.launchCount();
        ASSERT_EQ(RunNode<CudaRGB32ToCudaRGB32Blit>(conversion, mConverter, CAbstractFramePtr(source),
                                                    CAbstractFramePtr(dest)),
                  0);
        EXPECT_STREQ(mSim.Launch(launches).name, "Interleaved32Texture_0");
        CpuPicture got(destTraits, mMemory);
        ASSERT_EQ(Download(dest, got), 0);
        // Rounded to float and widened again to repeat the precision of the kernel's scale. For 45
        // / 31 the exact ratio could fall on the other side of a texel border.
        const double sx = static_cast<float>(static_cast<double>(c.sourceWidth) / c.destWidth);
        const double sy = static_cast<float>(static_cast<double>(c.sourceHeight) / c.destHeight);
        int wrong = 0;
        for (int y = 0; y < c.destHeight; ++y)
            for (int x = 0; x < c.destWidth; ++x) {
                // At a scale of 0.5, columns 0 to 3 read texels 0, 1, 1 and 2. Column 127 reads
                // floor(63.5 + 0.5) = 64, one past a 64-pixel picture and so in the padding. The
                // clamp uses the padded extent for that reason.
                const int u = std::clamp(static_cast<int>(std::floor(sx * x + 0.5)), 0, texels - 1);
                const int v = std::clamp(static_cast<int>(std::floor(sy * y + 0.5)), 0, rows - 1);
                // The counter rises for each mismatch, but only the first one is described.
                if (std::memcmp(got.Row(0, y) + 4 * x, in.Row(0, v) + 4 * u, 4) != 0 && wrong++ == 0)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is not texel " << u << "," << v;
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(mSim.stickyError(), 0);
}

// A semi-planar frame whose traits ask for fewer rows than the picture has
// still gets a block that holds both planes as laid out.
TEST_F(CudaBlitsTest, SemiPlanarBlockHoldsThePlanesAsLaidOut)
{
    CImageTraits traits = Traits(12, 48, 48);
    // 4 rows are far fewer than the 48 and 24 that the picture needs, so a block sized from these
    // requests would be too small.
    traits.mPlaneAllocHeight[0] = 4;
    traits.mPlaneAllocHeight[1] = 4;
    CCountedPtr<CCudaFrame> frame = MakeCuda(traits);
    ASSERT_TRUE(frame);
    const CImageBufferSpec& spec = frame->GetOnDeviceSpec().mBufferSpec;
    const auto base = reinterpret_cast<CUdeviceptr>(spec.mPlanes[0]);
    // Measured from where plane 1 really starts, not from the luma row count, so it stays right if
    // the layout puts a gap between the planes.
    const uint64_t end = static_cast<uint64_t>(spec.mPlanes[1] - spec.mPlanes[0]) +
                         static_cast<uint64_t>(spec.GetPlaneRowBytes(1) * spec.GetPlaneRowCount(1));
    EXPECT_GE(mSim.allocationSize(base), end);
    EXPECT_GE(spec.GetPlaneRowCount(1), 24);
}

// Planes that cannot hold a pass, or that a kernel cannot address (2^31
// bytes or more), are refused before anything is launched.
TEST(CudaBlitSupport, PassesMustFitAddressablePlanes)
{
    // Gives the planes a non-null address. The check works on sizes and pointers, so no memory of
    // that size is needed behind it.
    uint8_t byte = 0;
    CImageBufferSpec spec;
    static_cast<CImageTraits&>(spec) = Traits(12, 64, 32);
    spec.mPlanes[0] = spec.mPlanes[1] = &byte;
    EXPECT_TRUE(cudablit::PassFitsPlane(spec, 0, 64, 32, 1));
    EXPECT_TRUE(cudablit::PassFitsPlane(spec, 1, 32, 16, 2));
    // One byte more than the 64-byte row.
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 0, 65, 32, 1));
    // The spare rows of the allocation count as usable, so a luma plane for 32 rows refuses 35 and
    // not yet 33.
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 0, 64, 35, 1));
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 1, 32, 18, 2));  // 17 rows with the spare ones
    spec.mPlanes[1] = nullptr;
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 1, 32, 16, 2));
    // 32768 * 4 bytes * 16384 rows is exactly 2^31. The pass of 16 x 16 would fit easily, so the
    // refusal comes from the size of the plane alone.
    static_cast<CImageTraits&>(spec) = Traits(7, 32768, 16384);
    spec.mPlanes[0] = &byte;
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 0, 16, 16, 4));
}

TEST(RegisterCudaConversionNodes, RegistersOnceAndServesByKey)
{
    RegisterCudaConversionNodes();
    // The factory lists are global to the process and another test may have registered the nodes
    // already. The test therefore compares the count after one call with the count after the next
    // and does not expect empty lists at the start.
    int count = 0;
    for (int i = 0; i < CAbstractFrameConversionNodeFactory::kBucketCount; ++i)
        for (auto* factory = CAbstractFrameConversionNodeFactory::GetBucketHead(i); factory;
             factory = factory->GetNext())
            count += std::strncmp(factory->GetName(), "Cuda", 4) == 0 ||
                     std::strcmp(factory->GetName(), "MemoryToCudaBlit") == 0;
    RegisterCudaConversionNodes();
    int again = 0;
    for (int i = 0; i < CAbstractFrameConversionNodeFactory::kBucketCount; ++i)
        for (auto* factory = CAbstractFrameConversionNodeFactory::GetBucketHead(i); factory;
             factory = factory->GetNext())
            again += std::strncmp(factory->GetName(), "Cuda", 4) == 0 ||
                     std::strcmp(factory->GetName(), "MemoryToCudaBlit") == 0;
    // A fixed total, so adding or removing a CUDA node factory means changing it here too.
    EXPECT_EQ(count, 18);
    EXPECT_EQ(again, count);

    const CImageTraits traits = Traits(7, 64, 32);
    // Asks for the node chosen for one step into a CUDA frame of the same size, with the parts of
    // the key that matter as parameters. A search without a match returns an empty string, so that
    // it can be compared like a name.
    const auto find = [&](CAbstractFrameType sourceType, CAbstractFrameSubtype sourceSubtype, CAbstractFrameMapMode sourceMode,
                          CAbstractFrameMapMode destMode, int32_t destFormat) -> const char* {
        CImageTraits dest = traits;
        dest.mFormat.mPixelFormat = destFormat;
        const CAbstractFrameConversion conversion(
            CAbstractFrameConversionSource(kFrameAliasModeBlit,
                                           CAbstractFrameSpec(sourceType, nullptr, traits, sourceMode, sourceSubtype),
                                           nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign,
                                         CAbstractFrameSpec(kFrameTypeCuda, nullptr, dest, destMode,
                                                            kFrameSubtypeDefault),
                                         nullptr),
            CImageConversionOptions());
        int32_t cost = 0;
        const auto* factory = CAbstractFrameConversionNodeFactory::FindSingleStep(conversion, nullptr, &cost);
        return factory ? factory->GetName() : "";
    };
    EXPECT_STREQ(find(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kFrameMapModeRead, kFrameMapModeTarget, 7),
                 "MemoryToCudaBlit");
    // The same conversion as before except for the destination's map mode, which shows that the
    // mode is part of the key.
    EXPECT_STREQ(find(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kFrameMapModeRead, kFrameMapModeWrite, 7), "");
    // Source subtype decides between two nodes that both make NV12: the aliased subtype gets the
    // plain kernel and the default one the texture kernel.
    EXPECT_STREQ(find(kFrameTypeCuda, kFrameSubtypeCudaD3D9Aliased, kFrameMapModeTarget, kFrameMapModeTarget, 12),
                 "CudaBGRAToCudaNV12PlainBlit");
    EXPECT_STREQ(find(kFrameTypeCuda, kFrameSubtypeDefault, kFrameMapModeTarget, kFrameMapModeTarget, 12),
                 "CudaRGB32ToCudaSemiPlanarTexBlit");
    EXPECT_STREQ(find(kFrameTypeCuda, kFrameSubtypeDefault, kFrameMapModeTarget, kFrameMapModeTarget, 7),
                 "CudaRGB32ToCudaRGB32Blit");
}

TEST(RegisterCudaConversionNodes, SpanAddsCudaKindsOnlyFromOtherTypes)
{
    RegisterCudaConversionNodes();
    const CImageTraits traits = Traits(7, 64, 32);
    // The first source stands for any other frame type and the second for CUDA itself, with the
    // rest of the conversion unchanged.
    for (CAbstractFrameType sourceType : {kFrameTypeMetal, kFrameTypeCuda}) {
        const CAbstractFrameConversion conversion(
            CAbstractFrameConversionSource(kFrameAliasModeBlit,
                                           CAbstractFrameSpec(sourceType, nullptr, traits, kFrameMapModeAny,
                                                              kFrameSubtypeDefault),
                                           nullptr),
            CAbstractFrameConversionDest(kFrameOpModeAssign,
                                         CAbstractFrameSpec(kFrameTypeCuda, nullptr, traits, kFrameMapModeAny,
                                                            kFrameSubtypeDefault),
                                         nullptr),
            CImageConversionOptions());
        CAbstractFrameConversionSpan span;
        // The span keeps a pointer, so the conversion has to outlive it; both are local to this
        // pass of the loop.
        span.mConversion = &conversion;
        CAbstractFrameConversionSpanModifier::ModifySpan(span);
        std::vector<int> cudaKinds;
        // Types and subtypes are parallel arrays of mKindCount entries. Only CUDA entries are
        // collected, so kinds that other modifiers add do not disturb the result.
        for (int i = 0; i < span.mKindCount; ++i)
            if (span.mKindTypes[i] == kFrameTypeCuda)
                cudaKinds.push_back(span.mKindSubtypes[i]);
        // The comparison is of an ordered list, so the subtypes 9, 7 and 8 must also be offered in
        // that order.
        if (sourceType == kFrameTypeCuda)
            EXPECT_TRUE(cudaKinds.empty());
        else
            EXPECT_EQ(cudaKinds, (std::vector<int>{9, 7, 8}));
    }
}

}  // namespace
