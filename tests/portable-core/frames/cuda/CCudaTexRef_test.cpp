/*
 * Binds frames to CUDA texture references and checks what a kernel reads through them. The fixture
 * gets one device and its kernel module; a test binds a source plane to a named texture reference,
 * then Sample launches the kernel whose name ends in the matching slot number and writes the
 * fetched texels to a destination frame. Binding has to come before the launch, because the launch
 * parameters describe only the destination. Errors show up as result codes, as an int thrown by
 * the constructor, or as the simulator's sticky error.
 */
#include "portable-core/frames/cuda/CCudaTexRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "portable-core/frames/core/CAbstractFrameDeviceModulePars.h"
#include "portable-core/frames/cuda/CCudaFrame.h"
#include "portable-core/frames/cuda/CCudaTexSlot.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"

namespace {

using namespace cudatest;

// Handed to the kernel by value: the first two floats are the scale and the last two the offset,
// so {1, 1, 0.5, 0.5} samples destination pixel 3 at 3.5, inside texel 3.
struct F4 {
    float x, y, z, w;
};

class CCudaTexRefTest : public CudaFixture {
protected:
    void SetUp() override
    {
        CudaFixture::SetUp();
        mDevice = MakeDevice(0);
        CAbstractFrameDeviceModuleParsPtr pars(new CAbstractFrameDeviceModulePars(kCudaKernelModuleName, 0));
        mModule = CrossModuleCast<CCudaModule>(mDevice->GetModule(pars, 0));
        // A fatal failure here keeps the test body from running, so the tests use mModule without
        // checking it again.
        ASSERT_TRUE(mModule);
    }
    void TearDown() override
    {
        mModule.reset();
        mDevice.reset();
        CudaFixture::TearDown();
    }
    CCountedPtr<CCudaFrame> MakeBGRA(int width, int height)
    {
        CImageTraits traits;
        traits.mFormat.mPixelFormat = 7;
        traits.mWidth = width;
        traits.mHeight = height;
        const CAbstractFrameSpec spec(kFrameTypeCuda, mDevice->GetAdapterID(), traits, kFrameMapModeTarget,
                                      kFrameSubtypeDefault);
        return CrossModuleCast<CCudaFrame>(mDevice->MakeFrame(spec));
    }
    static uint8_t* Pixel(const CCountedPtr<CCudaFrame>& frame, int x, int y)
    {
        const CImageBufferSpec& spec = frame->GetOnDeviceSpec().mBufferSpec;
        // Rows are stepped by the plane's row bytes, which may exceed 4 * width; pixel (3, 2) lies
        // at 2 * row bytes + 12.
        return spec.mPlanes[0] + y * spec.GetPlaneRowBytes(0) + 4 * x;
    }
    AFResult Sample(int slot, const CCountedPtr<CCudaFrame>& destination, F4 transform, int width, int height)
    {
        const CImageBufferSpec& spec = destination->GetOnDeviceSpec().mBufferSpec;
        CCudaParList pars;
        // Kernel parameters are matched by position, so this order must stay: transform,
        // destination address, width, height, row bytes.
        pars.AddValue(transform);
        pars.AddValue(spec.mPlanes[0]);
        pars.AddValue(width);
        pars.AddValue(height);
        pars.AddValue(static_cast<int>(spec.GetPlaneRowBytes(0)));
        const std::string kernel = "Interleaved32Texture_" + std::to_string(slot);
        return mModule->Launch2DKernel(kernel.c_str(), width, height, 16, 16, pars, nullptr, false, 0);
    }
    CCudaFrameDevicePtr mDevice;
    CCudaModulePtr mModule;
};

// Point sampling at unnormalised coordinates: scale 1 with offset 0.5 is a
// copy; scale 0.5 picks the texel at floor(0.5 x + 0.5).
TEST_F(CCudaTexRefTest, BoundPlaneIsSampledAtTheNearestTexel)
{
    CCountedPtr<CCudaFrame> source = MakeBGRA(8, 4);
    CCountedPtr<CCudaFrame> copy = MakeBGRA(8, 4);
    CCountedPtr<CCudaFrame> doubled = MakeBGRA(16, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* pixel = Pixel(source, x, y);
            pixel[0] = static_cast<uint8_t>(x);
            pixel[1] = static_cast<uint8_t>(y);
            pixel[2] = static_cast<uint8_t>(10 * x + y);
            pixel[3] = 200;
        }
    // The slot supplies both the texture name bound here and the number in the kernel name, and
    // the two must agree. Being declared first, it outlives texref.
    CCudaTexSlot slot;
    CCudaTexRef texref(mDevice, mModule, slot.GetName().GetText());
    ASSERT_EQ(texref.BindPlane(source->GetOnDeviceSpec(), 0, true), 0);
    ASSERT_EQ(Sample(slot.GetSlot(), copy, {1, 1, 0.5f, 0.5f}, 8, 4), 0);
    ASSERT_EQ(Sample(slot.GetSlot(), doubled, {0.5f, 0.5f, 0.5f, 0.5f}, 16, 8), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            if (x < 8 && y < 4) {
                EXPECT_EQ(std::memcmp(Pixel(copy, x, y), Pixel(source, x, y), 4), 0) << x << "," << y;
            }
            // floor(0.5 x + 0.5); the last column and row read the plane's
            // padding, which the bound allocation includes.
            if (x == 15 || y == 7)
                continue;
            // Integer form of the floor: x = 4 gives 2.5 and so 2, as does 5 / 2. x = 15 would
            // give 8, one past the last source column, 7.
            const int u = (x + 1) / 2;
            const int v = (y + 1) / 2;
            EXPECT_EQ(std::memcmp(Pixel(doubled, x, y), Pixel(source, u, v), 4), 0) << x << "," << y;
        }
    EXPECT_EQ(mSim.stickyError(), 0);
}

TEST_F(CCudaTexRefTest, BindingRefusesMissingPlanesAndUnboundFetchesFail)
{
    CCudaTexRef texref(mDevice, mModule, "GlobalTex1");
    CCudaOnDeviceSpec none;
    none.mBufferSpec.mFormat.mPixelFormat = 7;
    EXPECT_EQ(texref.BindPlane(none, 0, true), CUDA_ERROR_NOT_MAPPED_AS_POINTER);
    CCountedPtr<CCudaFrame> source = MakeBGRA(8, 4);
    // The copy keeps the addresses of a one-plane BGRA frame and only changes the format, so plane
    // 1 is asked for without an address behind it.
    CCudaOnDeviceSpec nv12 = source->GetOnDeviceSpec();
    nv12.mBufferSpec.mFormat.mPixelFormat = 12;
    EXPECT_EQ(texref.BindPlane(nv12, 1, true), CUDA_ERROR_NOT_MAPPED_AS_POINTER);

    int32_t thrown = 0;
    try {
        CCudaTexRef missing(mDevice, mModule, "GlobalTex3");
    } catch (int code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, static_cast<int32_t>(0x8BF401F4));

    // Nothing was ever bound to "GlobalTex2": the fetch is a sticky error.
    CCountedPtr<CCudaFrame> destination = MakeBGRA(8, 4);
    // The low part of the code, 0x2CF, is 719, the same number the simulator then keeps as its
    // sticky error.
    EXPECT_EQ(Sample(2, destination, {1, 1, 0.5f, 0.5f}, 8, 4), static_cast<int32_t>(0x8BF402CF));
    EXPECT_EQ(mSim.stickyError(), 719);
}

TEST_F(CCudaTexRefTest, OwnReferencesAreCreatedAndDestroyed)
{
    {
        // The inner scope runs the destructor before the calls are counted.
        CCudaTexRef own(mDevice);
        EXPECT_NE(own.GetHandle(), nullptr);
    }
    EXPECT_EQ(mSim.callCount("cuTexRefCreate"), 1);
    EXPECT_EQ(mSim.callCount("cuTexRefDestroy"), 1);
}

}  // namespace
