// The CUDA copy and colour nodes, run on frames of the stand-in driver.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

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
    std::vector<uint8_t> bytes;
    CImageBufferSpec spec;
    CAbstractFramePtr frame;

    CpuPicture(const CImageTraits& traits, const CMemoryBufferDevicePtr& device)
    {
        static_cast<CImageTraits&>(spec) = traits;
        bytes.assign(spec.GetAdjacentAllocationSize(4) + 64, 0);
        EXPECT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(spec, bytes.data(), 4));
        frame = new CMemoryBufferFrame(spec, device, kFrameMapModeReadWrite);
    }
    uint8_t* Row(int plane, int row) const { return spec.mPlanes[plane] + row * spec.GetPlaneRowBytes(plane); }
};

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

class CudaBlitsTest : public CudaFixture {
protected:
    void SetUp() override
    {
        CudaFixture::SetUp();
        mDevice = MakeDevice(0);
        mMemory = new CMemoryBufferDevice(nullptr, nullptr);
        CCountedPtr<CAbstractFrameDeviceSet> set(new CAbstractFrameDeviceSet(nullptr, false, mLogger));
        mConverter = new CAbstractFrameConverter(set, mLogger);
        mLogger->Clear();
    }
    void TearDown() override
    {
        mConverter.reset();
        mDevice.reset();
        CudaFixture::TearDown();
    }
    CAbstractFrameSpec CudaSpec(const CImageTraits& traits, CAbstractFrameSubtype subtype = kFrameSubtypeDefault)
    {
        return CAbstractFrameSpec(kFrameTypeCuda, mDevice->GetAdapterID(), traits, kFrameMapModeTarget, subtype);
    }
    CCountedPtr<CCudaFrame> MakeCuda(const CImageTraits& traits, const CCudaFrameDevicePtr& device = nullptr)
    {
        const CCudaFrameDevicePtr& on = device ? device : mDevice;
        const CAbstractFrameSpec spec(kFrameTypeCuda, on->GetAdapterID(), traits, kFrameMapModeTarget,
                                      kFrameSubtypeDefault);
        CAbstractFramePtr frame = on->MakeFrame(spec);
        EXPECT_TRUE(frame);
        return CrossModuleCast<CCudaFrame>(frame);
    }
    static CAbstractFrameConversion Conversion(const CAbstractFrameSpec& source, const CAbstractFrameSpec& dest)
    {
        return CAbstractFrameConversion(CAbstractFrameConversionSource(kFrameAliasModeBlit, source, nullptr),
                                        CAbstractFrameConversionDest(kFrameOpModeAssign, dest, nullptr),
                                        CImageConversionOptions());
    }
    AFResult Upload(const CpuPicture& cpu, const CCountedPtr<CCudaFrame>& cuda)
    {
        return RunNode<MemoryToCudaBlit>(Conversion(cpu.frame->GetSpec(), cuda->GetSpec()), mConverter, cpu.frame,
                                         CAbstractFramePtr(cuda));
    }
    AFResult Download(const CCountedPtr<CCudaFrame>& cuda, const CpuPicture& cpu)
    {
        return RunNode<CudaToMemoryBlit>(Conversion(cuda->GetSpec(), cpu.frame->GetSpec()), mConverter,
                                         CAbstractFramePtr(cuda), cpu.frame);
    }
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
        const int32_t format = a.spec.mFormat.mPixelFormat;
        for (int plane = 0; plane < GetPlaneCount(format); ++plane) {
            const int hs = GetHorizontalShift(format, plane);
            const int vs = GetVerticalShift(format, plane);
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
    const Case cases[] = {{12, 33, 17}, {12, 1921, 1081}, {1, 35, 19}, {7, 33, 17}, {7, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const CImageTraits traits = Traits(c.format, c.width, c.height);
        CpuPicture in(traits, mMemory);
        CpuPicture out(traits, mMemory);
        Fill(in, static_cast<unsigned>(c.width));
        CCountedPtr<CCudaFrame> cuda = MakeCuda(traits);
        ASSERT_TRUE(cuda);
        ASSERT_EQ(Upload(in, cuda), 0);
        ASSERT_EQ(Download(cuda, out), 0);
        EXPECT_TRUE(SamePlanes(in, out));
    }
    EXPECT_EQ(mLogger->GetLines().size(), 0u);
}

TEST_F(CudaBlitsTest, CopiesRefuseMismatchesAndReportDriverErrors)
{
    const CImageTraits traits = Traits(12, 64, 32);
    CpuPicture in(traits, mMemory);
    CCountedPtr<CCudaFrame> cuda = MakeCuda(traits);

    // A CPU frame without plane memory is refused before the device is used.
    CImageBufferSpec empty;
    static_cast<CImageTraits&>(empty) = traits;
    CAbstractFramePtr bare(new CMemoryBufferFrame(empty, mMemory, kFrameMapModeReadWrite));
    EXPECT_EQ(RunNode<MemoryToCudaBlit>(Conversion(bare->GetSpec(), cuda->GetSpec()), mConverter, bare,
                                        CAbstractFramePtr(cuda)),
              kNoxResultInvalidPointer);
    EXPECT_EQ(mLogger->CountLines(5, "Error 80004003 during conversion (Line:2217)."), 1u);
    EXPECT_EQ(mSim.Counters().copiedBytes, 0);

    // Another size, no destination, a destination of the wrong class.
    CpuPicture other(Traits(12, 64, 34), mMemory);
    EXPECT_EQ(Upload(other, cuda), kNoxResultInvalidPointer);
    EXPECT_EQ(RunNode<MemoryToCudaBlit>(Conversion(in.frame->GetSpec(), cuda->GetSpec()), mConverter, in.frame,
                                        nullptr),
              kAFResultIncongruentParameters);
    EXPECT_EQ(RunNode<MemoryToCudaBlit>(Conversion(in.frame->GetSpec(), cuda->GetSpec()), mConverter, in.frame,
                                        other.frame),
              kNoxResultInvalidPointer);

    // A driver error on the second plane: the first stays copied.
    Fill(in, 7);
    mSim.failCopy(2);
    mLogger->Clear();
    EXPECT_EQ(Upload(in, cuda), static_cast<int32_t>(0x8BF40001));
    EXPECT_EQ(mLogger->CountLines(5, "Error 8BF40001 during conversion (Line:2258)."), 1u);
    CpuPicture back(traits, mMemory);
    ASSERT_EQ(Download(cuda, back), 0);
    EXPECT_EQ(std::memcmp(in.Row(0, 0), back.Row(0, 0), 64 * 32), 0);
}

TEST_F(CudaBlitsTest, DeviceCopiesGoRowByRowOnlyWhenRowLengthsDiffer)
{
    // Device rows are padded to 512 bytes: 160 and 800 bytes of pixels.
    CImageTraits narrow = Traits(7, 40, 9);
    CImageTraits wide = narrow;
    wide.mPlaneAllocWidth[0] = 200;
    CpuPicture in(narrow, mMemory);
    Fill(in, 3);
    CCountedPtr<CCudaFrame> a = MakeCuda(narrow);
    CCountedPtr<CCudaFrame> b = MakeCuda(wide);
    CCountedPtr<CCudaFrame> c = MakeCuda(narrow);
    ASSERT_EQ(Upload(in, a), 0);
    const auto copies = [&] { return mSim.callCount("cuMemcpyDtoD_v2"); };
    ASSERT_EQ(RunNode<CudaToCudaBlit>(Conversion(a->GetSpec(), b->GetSpec()), mConverter, CAbstractFramePtr(a),
                                      CAbstractFramePtr(b)),
              0);
    const int rows = static_cast<int>(a->GetOnDeviceSpec().mBufferSpec.GetPlaneRowCount(0));
    EXPECT_EQ(copies(), rows);
    ASSERT_EQ(RunNode<CudaToCudaBlit>(Conversion(b->GetSpec(), c->GetSpec()), mConverter, CAbstractFramePtr(b),
                                      CAbstractFramePtr(c)),
              0);
    EXPECT_EQ(copies(), 2 * rows);
    CCountedPtr<CCudaFrame> d = MakeCuda(narrow);
    ASSERT_EQ(RunNode<CudaToCudaBlit>(Conversion(c->GetSpec(), d->GetSpec()), mConverter, CAbstractFramePtr(c),
                                      CAbstractFramePtr(d)),
              0);
    EXPECT_EQ(copies(), 2 * rows + 1) << "one copy for equal row lengths";
    CpuPicture out(narrow, mMemory);
    ASSERT_EQ(Download(d, out), 0);
    EXPECT_TRUE(SamePlanes(in, out));
}

// BT.601 and BT.709 video range, in the 0..255 byte scale.
struct Model {
    double kr, kb;
    void ToYUV(double r, double g, double b, double& y, double& u, double& v) const
    {
        const double luma = kr * r + (1 - kr - kb) * g + kb * b;
        y = 16 + 219.0 / 255 * luma;
        u = 128 + 224.0 / 255 * (b - luma) / (2 * (1 - kb));
        v = 128 + 224.0 / 255 * (r - luma) / (2 * (1 - kr));
    }
};

struct Colour {
    uint8_t b, g, r;
};

const Colour kColours[] = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {0, 0, 255},
                           {255, 0, 0},     {0, 255, 0}, {40, 200, 90},  {230, 20, 140}};

TEST_F(CudaBlitsTest, BGRAToNV12FollowsTheColourModel)
{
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
    for (int width : {2 * count, 2 * count + 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.colorSpec) + " width " + std::to_string(width));
            // The RGB side carries the colour spec whose matrix applies.
            const CImageTraits rgb = Traits(7, width, 3, c.colorSpec);
            CpuPicture in(rgb, mMemory);
            for (int row = 0; row < 3; ++row)
                for (int x = 0; x < width; ++x) {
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
                EXPECT_NEAR(out.Row(0, 0)[2 * i], y, 1.0) << i;
                EXPECT_NEAR(out.Row(0, 1)[2 * i + 1], y, 1.0) << i;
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
        const uint8_t* pixel = out.Row(0, 1) + 8 * i + 4;
        // Rounding of the stored YUV moves the result by up to about 2.
        EXPECT_NEAR(pixel[0], kColours[i].b, 2.0) << i;
        EXPECT_NEAR(pixel[1], kColours[i].g, 2.0) << i;
        EXPECT_NEAR(pixel[2], kColours[i].r, 2.0) << i;
    }
}

TEST_F(CudaBlitsTest, ColourNodesRefuseWhatTheyCannotServe)
{
    CCudaFrameDevicePtr second = MakeDevice(1);
    CCountedPtr<CCudaFrame> bgra = MakeCuda(Traits(7, 16, 8));
    CCountedPtr<CCudaFrame> nv12 = MakeCuda(Traits(12, 16, 8));
    CCountedPtr<CCudaFrame> taller = MakeCuda(Traits(12, 16, 10));
    CCountedPtr<CCudaFrame> uyvy = MakeCuda(Traits(4, 16, 8));
    CCountedPtr<CCudaFrame> elsewhere = MakeCuda(Traits(12, 16, 8), second);
    struct Case {
        const char* what;
        CCountedPtr<CCudaFrame> destination;
        AFResult code;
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
        const CAbstractFrameSpec destSpec = c.destination ? c.destination->GetSpec() : nv12->GetSpec();
        EXPECT_EQ(RunNode<CudaBGRAToCudaNV12PlainBlit>(Conversion(bgra->GetSpec(), destSpec), mConverter,
                                                       CAbstractFramePtr(bgra), CAbstractFramePtr(c.destination)),
                  c.code);
        if (c.report) {
            EXPECT_EQ(mLogger->CountLines(5, c.report), 1u);
        }
        EXPECT_EQ(mSim.launchCount(), launches);
    }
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
        const CAbstractFrameConversion conversion = Conversion(bgra->GetSpec(), plain->GetSpec());
        ASSERT_EQ(RunNode<CudaBGRAToCudaNV12PlainBlit>(conversion, mConverter, CAbstractFramePtr(bgra),
                                                       CAbstractFramePtr(plain)),
                  0);
        const int launches = mSim.launchCount();
        ASSERT_EQ(RunNode<CudaRGB32ToCudaSemiPlanarTexBlit>(conversion, mConverter, CAbstractFramePtr(bgra),
                                                            CAbstractFramePtr(textured)),
                  0);
        EXPECT_STREQ(mSim.Launch(launches).name, "Interleaved32TextureTo8_0");
        EXPECT_STREQ(mSim.Launch(launches + 1).name, "Interleaved32TextureToInterleaved16SubsampleXY_0");
        CpuPicture a(Traits(12, width, 4), mMemory);
        CpuPicture b(Traits(12, width, 4), mMemory);
        ASSERT_EQ(Download(plain, a), 0);
        ASSERT_EQ(Download(textured, b), 0);
        for (int row = 0; row < 4; ++row)
            for (int x = 0; x < width; ++x)
                ASSERT_NEAR(a.Row(0, row)[x], b.Row(0, row)[x], 2) << row << "," << x;
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < 2 * (width / 2); ++x)
                ASSERT_NEAR(a.Row(1, row)[x], b.Row(1, row)[x], 2) << row << "," << x;
    }
    EXPECT_EQ(mSim.stickyError(), 0);
}

TEST_F(CudaBlitsTest, RGB32CopyRunsTheTextureKernelOrTheMatrix)
{
    CpuPicture in(Traits(7, 21, 7), mMemory);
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
        EXPECT_FLOAT_EQ(pars.mTexTransform[2], 0.5f);
        EXPECT_FLOAT_EQ(pars.mTexTransform[3], 0.5f);
        EXPECT_EQ(pars.mClampMin, 16);
        EXPECT_EQ(pars.mClampMax, 235);
    }
    CCountedPtr<CCudaFrame> bgra = MakeCuda(Traits(7, 64, 32));
    const CCudaTransformPars rgb(source->GetOnDeviceSpec(), bgra->GetOnDeviceSpec(),
                                 Conversion(source->GetSpec(), bgra->GetSpec()), mLogger);
    EXPECT_EQ(rgb.mClampMin, 0);
    EXPECT_EQ(rgb.mClampMax, 255);

    CCudaOnDeviceSpec arrayBacked = bgra->GetOnDeviceSpec();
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
    EXPECT_EQ(tooBig.mTexTransform[0], 0.0f);
    ASSERT_EQ(mLogger->GetLines().size(), 1u);
    EXPECT_EQ(mLogger->GetLines()[0].text.rfind("Cuda can't fit ", 0), 0u) << mLogger->GetLines()[0].text;
}

// Pictures whose colour is constant over 2x2 blocks: the plain, texture and
// NV12 to BGRA nodes stay within 2 of the CPU converter.
TEST_F(CudaBlitsTest, ColourNodesAgreeWithTheCPUConverter)
{
    struct Size {
        int width;
        int height;
    };
    for (const Size size : {Size{1920, 1080}, Size{34, 18}}) {
        SCOPED_TRACE(size.width);
        const CImageTraits rgb = Traits(7, size.width, size.height);
        const CImageTraits yuv = Traits(12, size.width, size.height);
        CpuPicture in(rgb, mMemory);
        std::mt19937 random(5);
        for (int y = 0; y < size.height; y += 2)
            for (int x = 0; x < size.width; x += 2) {
                const uint32_t colour = static_cast<uint32_t>(random()) | 0xFF000000u;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        std::memcpy(in.Row(0, y + dy) + 4 * (x + dx), &colour, 4);
            }
        CpuPicture cpu(yuv, mMemory);
        QVBasicConverter converter(nullptr);
        converter.Convert(in.spec, cpu.spec, CImageConversionOptions());
        CpuPicture cpuBack(rgb, mMemory);
        converter.Convert(cpu.spec, cpuBack.spec, CImageConversionOptions());

        CCountedPtr<CCudaFrame> bgra = MakeCuda(rgb);
        CCountedPtr<CCudaFrame> plain = MakeCuda(yuv);
        CCountedPtr<CCudaFrame> textured = MakeCuda(yuv);
        CCountedPtr<CCudaFrame> back = MakeCuda(rgb);
        ASSERT_EQ(Upload(in, bgra), 0);
        const CAbstractFrameConversion toYUV = Conversion(bgra->GetSpec(), plain->GetSpec());
        ASSERT_EQ(RunNode<CudaBGRAToCudaNV12PlainBlit>(toYUV, mConverter, CAbstractFramePtr(bgra),
                                                       CAbstractFramePtr(plain)),
                  0);
        ASSERT_EQ(RunNode<CudaRGB32ToCudaSemiPlanarTexBlit>(toYUV, mConverter, CAbstractFramePtr(bgra),
                                                            CAbstractFramePtr(textured)),
                  0);
        ASSERT_EQ(Upload(cpu, plain), 0);
        ASSERT_EQ(RunNode<CudaNV12ToCudaBGRABlit>(Conversion(plain->GetSpec(), back->GetSpec()), mConverter,
                                                  CAbstractFramePtr(plain), CAbstractFramePtr(back)),
                  0);
        ASSERT_EQ(RunNode<CudaBGRAToCudaNV12PlainBlit>(toYUV, mConverter, CAbstractFramePtr(bgra),
                                                       CAbstractFramePtr(plain)),
                  0);
        CpuPicture a(yuv, mMemory);
        CpuPicture b(yuv, mMemory);
        CpuPicture c(rgb, mMemory);
        ASSERT_EQ(Download(plain, a), 0);
        ASSERT_EQ(Download(textured, b), 0);
        ASSERT_EQ(Download(back, c), 0);
        int worst[3] = {0, 0, 0};
        for (int plane = 0; plane < 2; ++plane)
            for (int y = 0; y < size.height >> plane; ++y)
                for (int x = 0; x < size.width; ++x) {
                    const int want = cpu.Row(plane, y)[x];
                    worst[0] = std::max(worst[0], std::abs(a.Row(plane, y)[x] - want));
                    worst[1] = std::max(worst[1], std::abs(b.Row(plane, y)[x] - want));
                }
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < 4 * size.width; ++x)
                if (x % 4 != 3)
                    worst[2] = std::max(worst[2], std::abs(c.Row(0, y)[x] - cpuBack.Row(0, y)[x]));
        EXPECT_LE(worst[0], 2) << "plain node";
        EXPECT_LE(worst[1], 2) << "texture node";
        EXPECT_LE(worst[2], 2) << "NV12 to BGRA node";
    }
}

// A semi-planar frame whose traits ask for fewer rows than the picture has
// still gets a block that holds both planes as laid out.
TEST_F(CudaBlitsTest, SemiPlanarBlockHoldsThePlanesAsLaidOut)
{
    CImageTraits traits = Traits(12, 48, 48);
    traits.mPlaneAllocHeight[0] = 4;
    traits.mPlaneAllocHeight[1] = 4;
    CCountedPtr<CCudaFrame> frame = MakeCuda(traits);
    ASSERT_TRUE(frame);
    const CImageBufferSpec& spec = frame->GetOnDeviceSpec().mBufferSpec;
    const auto base = reinterpret_cast<CUdeviceptr>(spec.mPlanes[0]);
    const uint64_t end = static_cast<uint64_t>(spec.mPlanes[1] - spec.mPlanes[0]) +
                         static_cast<uint64_t>(spec.GetPlaneRowBytes(1) * spec.GetPlaneRowCount(1));
    EXPECT_GE(mSim.allocationSize(base), end);
    EXPECT_GE(spec.GetPlaneRowCount(1), 24);
}

// Planes that cannot hold a pass, or that a kernel cannot address (2^31
// bytes or more), are refused before anything is launched.
TEST(CudaBlitSupport, PassesMustFitAddressablePlanes)
{
    uint8_t byte = 0;
    CImageBufferSpec spec;
    static_cast<CImageTraits&>(spec) = Traits(12, 64, 32);
    spec.mPlanes[0] = spec.mPlanes[1] = &byte;
    EXPECT_TRUE(cudablit::PassFitsPlane(spec, 0, 64, 32, 1));
    EXPECT_TRUE(cudablit::PassFitsPlane(spec, 1, 32, 16, 2));
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 0, 65, 32, 1));
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 0, 64, 35, 1));
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 1, 32, 18, 2));  // 17 rows with the spare ones
    spec.mPlanes[1] = nullptr;
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 1, 32, 16, 2));
    static_cast<CImageTraits&>(spec) = Traits(7, 32768, 16384);
    spec.mPlanes[0] = &byte;
    EXPECT_FALSE(cudablit::PassFitsPlane(spec, 0, 16, 16, 4));
}

TEST(RegisterCudaConversionNodes, RegistersOnceAndServesByKey)
{
    RegisterCudaConversionNodes();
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
    EXPECT_EQ(count, 18);
    EXPECT_EQ(again, count);

    const CImageTraits traits = Traits(7, 64, 32);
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
    EXPECT_STREQ(find(kFrameTypeMemoryBuffer, kFrameSubtypeDefault, kFrameMapModeRead, kFrameMapModeWrite, 7), "");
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
        span.mConversion = &conversion;
        CAbstractFrameConversionSpanModifier::ModifySpan(span);
        std::vector<int> cudaKinds;
        for (int i = 0; i < span.mKindCount; ++i)
            if (span.mKindTypes[i] == kFrameTypeCuda)
                cudaKinds.push_back(span.mKindSubtypes[i]);
        if (sourceType == kFrameTypeCuda)
            EXPECT_TRUE(cudaKinds.empty());
        else
            EXPECT_EQ(cudaKinds, (std::vector<int>{9, 7, 8}));
    }
}

}  // namespace
