/*
 * Takes the embedded CUDA kernels from loading and compiling through launching to the bytes they
 * write, on a simulated driver whose device memory the host can read. The fixture asks the device
 * for the module, DeviceBuffer supplies pitched memory, and CCudaParList packs the arguments that
 * Launch2DKernel hands to a kernel. Arguments must be added in the order and with the types of the
 * kernel's own parameters. Driver calls made directly by a test need the device context locked,
 * and the simulator's call counts add up over a whole test.
 */
#include "portable-core/frames/cuda/CCudaModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "portable-core/frames/core/CAbstractFrameDeviceContextHolder.h"
#include "portable-core/frames/core/CAbstractFrameDeviceModulePars.h"
#include "portable-core/frames/cuda/CudaKernelModuleText.h"
#include "portable-core/frames/cuda/CudaLaunchTesting.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"

namespace {

using namespace cudatest;

// A 16-byte value for filling parameter lists.
struct F4 {
    float x, y, z, w;
};

// Device memory of one device: the stand-in's device memory is host memory,
// so a test reads and writes it directly.
class DeviceBuffer {
public:
    // EXPECT is used because the fatal ASSERT macros cannot be used in a constructor.
    // MemAllocPitch takes the number of rows before the width in bytes.
    DeviceBuffer(const CCudaFrameDevicePtr& device, int widthBytes, int rows) : mDevice(device)
    {
        CAbstractFrameDeviceContextHolder holder{device.get(), false};
        LockFrameDeviceContext(holder);
        EXPECT_EQ(device->MemAllocPitch(&mPointer, &mPitch, rows, widthBytes), 0);
        UnlockFrameDeviceContext(holder);
        mBytes = mPitch * static_cast<size_t>(rows);
        // The fill covers the pitch padding as well, so a stray write anywhere in the block can be
        // seen. Used as input, it is a picture of uniform grey.
        std::memset(Data(), 0xAA, mBytes);
    }
    // The counted device pointer held as a member keeps the device alive until the memory is
    // freed, whatever the order in which a test lets go of things.
    ~DeviceBuffer()
    {
        CAbstractFrameDeviceContextHolder holder{mDevice.get(), false};
        LockFrameDeviceContext(holder);
        mDevice->MemFree(mPointer);
        UnlockFrameDeviceContext(holder);
    }
    unsigned char* Data() const { return reinterpret_cast<unsigned char*>(mPointer); }
    unsigned char* Row(int row) const { return Data() + static_cast<size_t>(row) * mPitch; }
    int Pitch() const { return static_cast<int>(mPitch); }

private:
    CCudaFrameDevicePtr mDevice;
    CUdeviceptr mPointer = 0;
    size_t mPitch = 0;
    size_t mBytes = 0;
};

class CCudaModuleTest : public CudaFixture {
protected:
    void SetUp() override
    {
        CudaFixture::SetUp();
        mDevice = MakeDevice(0);
        // Lines logged while the device is made are dropped, so that tests can demand an empty
        // log.
        mLogger->Clear();
    }
    void TearDown() override
    {
        // The poll limit is set through a free function and is not part of the device, so it is
        // put back here. This runs even when a failed ASSERT ends a test early.
        SetCudaLaunchPollLimitForTesting(0);
        mDevice.reset();
        CudaFixture::TearDown();
    }
    CCudaModulePtr GetModule(const char* name = kCudaKernelModuleName)
    {
        CAbstractFrameDeviceModuleParsPtr pars(new CAbstractFrameDeviceModulePars(name, 0));
        return CrossModuleCast<CCudaModule>(mDevice->GetModule(pars, 0));
    }
    // Luma and chroma of a picture through the fixed BT.601 kernels.
    void RunBGRAToNV12(CCudaModule& module, const DeviceBuffer& bgra, const DeviceBuffer& luma,
                       const DeviceBuffer& chroma, int width, int height)
    {
        CCudaParList pars;
        pars.AddValue(luma.Data());
        pars.AddValue(bgra.Data());
        pars.AddValue(width);
        pars.AddValue(height);
        pars.AddValue(luma.Pitch());
        pars.AddValue(bgra.Pitch());
        ASSERT_EQ(module.Launch2DKernel("BGRAToNV12Luma", width, height, 16, 16, pars, nullptr, false, 0), 0);
        // Without the reset the chroma arguments would be appended after the six luma ones.
        pars.Reset();
        pars.AddValue(chroma.Data());
        pars.AddValue(bgra.Data());
        pars.AddValue(width >> 1);
        pars.AddValue(height >> 1);
        pars.AddValue(chroma.Pitch());
        pars.AddValue(bgra.Pitch());
        // One chroma element stands for 2x2 pixels, so the size is halved and an 8x8 block covers
        // the same 16x16 pixels as a luma block. With an odd width such as 1921 the shift gives
        // 960, and the last column has no chroma.
        ASSERT_EQ(module.Launch2DKernel("BGRAToNV12Chroma", width >> 1, height >> 1, 8, 8, pars, nullptr, false, 0),
                  0);
    }
    CCudaFrameDevicePtr mDevice;
};

TEST_F(CCudaModuleTest, EmbeddedTextLoadsWithEveryEntryAndTexture)
{
    CCudaModulePtr module = GetModule();
    ASSERT_TRUE(module);
    EXPECT_EQ(GetModule().get(), module.get()) << "compiled once per device";
    EXPECT_EQ(mSim.callCount("cuModuleLoadDataEx"), 1);

    int options[8] = {};
    unsigned long long values[8] = {};
    ASSERT_EQ(mSim.jitOptions(options, values, 8), 5);
    // The order is compared too, since options and values are paired by index: option 4 goes with
    // 1024, 6 with 1024 and 0 with 32.
    const int expected[5] = {4, 3, 6, 5, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(options[i], expected[i]);
    EXPECT_EQ(values[0], 1024u);
    EXPECT_EQ(values[2], 1024u);
    EXPECT_EQ(values[4], 32u);

    const char* entries[] = {"Interleaved32To8", "Interleaved32ToInterleaved16SubsampleXY",
                             "SemiPlanar420ToInterleaved32", "BGRAToNV12Luma", "BGRAToNV12Chroma"};
    const char* textured[] = {"Interleaved32Texture_", "Interleaved32TextureTo32_", "Interleaved32TextureTo8_",
                              "Interleaved32TextureToInterleaved16SubsampleXY_"};
    std::vector<std::string> names(entries, entries + 5);
    // The four stems with the suffixes 0 to 2 give 12 names, which with the 5 plain entries make
    // 17.
    for (const char* stem : textured)
        for (int n = 0; n < 3; ++n)
            names.push_back(stem + std::to_string(n));
    ASSERT_EQ(names.size(), 17u);
    CAbstractFrameDeviceContextHolder holder{mDevice.get(), false};
    // The lookups below go straight to the driver's entry points, so the test has to lock the
    // context itself.
    LockFrameDeviceContext(holder);
    auto getFunction = module->GetLibrary()->Get<PFN_cuModuleGetFunction>(kCuda_cuModuleGetFunction);
    auto getTexRef = module->GetLibrary()->Get<PFN_cuModuleGetTexRef>(kCuda_cuModuleGetTexRef);
    for (const std::string& name : names) {
        CUfunction function = nullptr;
        EXPECT_EQ(getFunction(&function, module->GetHandle(), name.c_str()), 0) << name;
    }
    for (const char* name : {"GlobalTex0", "GlobalTex1", "GlobalTex2"}) {
        CUtexref texref = nullptr;
        EXPECT_EQ(getTexRef(&texref, module->GetHandle(), name), 0) << name;
    }
    UnlockFrameDeviceContext(holder);
    EXPECT_EQ(mLogger->GetLines().size(), 0u);
}

TEST_F(CCudaModuleTest, OtherNamesGiveNoModuleAndNoLog)
{
    // The name is compared exactly: this one differs from the kernels' spelling by the case of a
    // single letter.
    EXPECT_FALSE(GetModule("BGRAtoNV12"));
    EXPECT_FALSE(GetModule(""));
    EXPECT_EQ(mSim.callCount("cuModuleLoadDataEx"), 0);
    EXPECT_EQ(mLogger->GetLines().size(), 0u);
}

// The JIT's messages are logged when their reported size is 1 to 1023.
TEST_F(CCudaModuleTest, CompilerInfoIsLoggedOnlyWithASizeBelowTheBuffer)
{
    struct Case {
        int reported;
        bool logged;
    };
    // The cases sit on both sides of each limit. The buffer offered to the compiler holds 1024
    // bytes, so a reported size of 1024 no longer counts as a usable message.
    const Case cases[] = {{0, false}, {5, true}, {1023, true}, {1024, false}};
    const std::string text(1023, 'i');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        // A module is compiled once per device, so each case needs a new device. Otherwise the
        // later cases would get the first module back and log nothing.
        mDevice = MakeDevice(0);
        mLogger->Clear();
        mSim.setJitLogs(text.c_str(), c.reported, nullptr, 0);
        ASSERT_TRUE(GetModule());
        const std::string line = "Info message from Cuda compiler for BGRAToNV12: " + text.substr(0, c.reported);
        EXPECT_EQ(mLogger->CountLines(3, line), c.logged ? 1u : 0u);
        EXPECT_EQ(mLogger->GetLines().size(), c.logged ? 1u : 0u);
    }
}

// A text whose entry parameters differ from the driver's kernels is refused:
// the compile failure, the compiler's message and the device's line.
TEST_F(CCudaModuleTest, MismatchedParametersFailTheLoad)
{
    // The embedded text comes in pieces. They are joined first so that the search also works if
    // the parameter lies across a join.
    std::string text = std::string(kCudaKernelModuleText[0]) + kCudaKernelModuleText[1];
    const std::string from = ".param .u32 BGRAToNV12Luma_param_5";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), ".param .f32 BGRAToNV12Luma_param_5");
    // The list of pieces ends with a null pointer.
    const char* pieces[2] = {text.c_str(), nullptr};
    CAbstractFrameDeviceModuleParsPtr pars(new CAbstractFrameDeviceModulePars(kCudaKernelModuleName, 0));
    CCudaModulePtr module;
    // The module is built directly, because going through the device would load the embedded text
    // and not the altered one. 0x12C is 300, the driver's code in the log line below.
    EXPECT_EQ(SafeNew(module, pars, mDevice.get(), static_cast<const char* const*>(pieces), 32),
              static_cast<int32_t>(0x8BF4012C));
    EXPECT_FALSE(module);
    EXPECT_EQ(mLogger->CountLines(5, "Cuda error 300 while compiling BGRAToNV12"), 1u);
    bool compilerLine = false;
    // Searching backwards from position 0 matches nothing but the start of the line. The kernel's
    // name must follow somewhere, which shows that the compiler's own message was passed on.
    for (const auto& line : mLogger->GetLines())
        compilerLine |= line.level == 5 &&
                        line.text.rfind("Error message from Cuda compiler for BGRAToNV12: ", 0) == 0 &&
                        line.text.find("BGRAToNV12Luma") != std::string::npos;
    EXPECT_TRUE(compilerLine);
}

// The fixed kernels' worked values, a 2x2 block of each colour.
TEST_F(CCudaModuleTest, FixedBT601KernelsGiveTheWorkedValues)
{
    struct Case {
        unsigned char b, g, r;
        int y, u, v;
    };
    // Fractions are dropped and not rounded: mid grey gives 16 + 219 * 128 / 255 = 125.9, expected
    // as 125.
    const Case cases[] = {{255, 255, 255, 235, 128, 128},
                          {0, 0, 0, 16, 128, 128},
                          {128, 128, 128, 125, 128, 128},
                          {0, 0, 255, 81, 90, 239},
                          {255, 0, 0, 40, 240, 109}};
    CCudaModulePtr module = GetModule();
    ASSERT_TRUE(module);
    // Five colours side by side, each two pixels wide and two rows high. Every chroma sample then
    // covers a single colour, and the result does not depend on how the four pixels are combined.
    const int width = 2 * 5;
    DeviceBuffer bgra(mDevice, width * 4, 2);
    DeviceBuffer luma(mDevice, width, 2);
    DeviceBuffer chroma(mDevice, width, 1);
    for (int i = 0; i < 5; ++i)
        for (int row = 0; row < 2; ++row)
            for (int column = 2 * i; column < 2 * i + 2; ++column) {
                unsigned char* pixel = bgra.Row(row) + 4 * column;
                pixel[0] = cases[i].b;
                pixel[1] = cases[i].g;
                pixel[2] = cases[i].r;
                pixel[3] = 255;
            }
    RunBGRAToNV12(*module, bgra, luma, chroma, width, 2);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Opposite corners of each 2x2 block are read, so a mistake in either the row or the
        // column step shows up.
        EXPECT_EQ(luma.Row(0)[2 * i], cases[i].y);
        EXPECT_EQ(luma.Row(1)[2 * i + 1], cases[i].y);
        // Chroma is interleaved, with U in the even byte and V in the odd byte of each pair.
        EXPECT_EQ(chroma.Row(0)[2 * i], cases[i].u);
        EXPECT_EQ(chroma.Row(0)[2 * i + 1], cases[i].v);
    }
}

// An odd size launches extra threads that write nothing outside the picture.
TEST_F(CCudaModuleTest, GridCoversOddSizesAndWritesOnlyInside)
{
    CCudaModulePtr module = GetModule();
    ASSERT_TRUE(module);
    // In strict mode a kernel's access outside an allocation becomes an error, which catches
    // strays that the byte comparison below cannot see.
    mSim.setStrict(1);
    const int width = 1921;
    const int height = 1081;
    DeviceBuffer bgra(mDevice, width * 4, height);
    // The extra columns and the extra row are there to be left alone. They keep their 0xAA fill
    // unless a surplus thread writes to them.
    DeviceBuffer luma(mDevice, width + 7, height + 1);
    DeviceBuffer chroma(mDevice, width + 7, height / 2 + 1);
    RunBGRAToNV12(*module, bgra, luma, chroma, width, height);
    EXPECT_EQ(mSim.stickyError(), 0);
    ASSERT_EQ(mSim.launchCount(), 2);
    const CudaSimLaunchRecord first = mSim.Launch(0);
    EXPECT_STREQ(first.name, "BGRAToNV12Luma");
    // The grid is rounded up: 1921 / 16 = 120.06 gives 121 blocks and 1081 / 16 = 67.6 gives 68.
    // The chroma launch has 960 / 8 = 120 exactly and 540 / 8 = 67.5, so 68.
    EXPECT_EQ(first.grid[0], 121);
    EXPECT_EQ(first.grid[1], 68);
    EXPECT_EQ(first.block[0], 16);
    EXPECT_EQ(first.block[1], 16);
    const CudaSimLaunchRecord second = mSim.Launch(1);
    EXPECT_EQ(second.grid[0], 120);
    EXPECT_EQ(second.grid[1], 68);
    // 0xAA everywhere: luma of (0xAA, 0xAA, 0xAA) is 162, chroma 128.
    for (int row = 0; row <= height; ++row)
        for (int column = 0; column < luma.Pitch(); ++column) {
            // The whole pitch is compared, not just the picture's width, so writes into the
            // padding are found too. The luma value is 16 + 219 * 170 / 255 = 162.
            const bool inside = row < height && column < width;
            ASSERT_EQ(luma.Row(row)[column], inside ? 162 : 0xAA) << row << "," << column;
        }
    for (int row = 0; row <= height / 2; ++row)
        for (int column = 0; column < chroma.Pitch(); ++column) {
            // 1921 / 2 = 960 pairs fill 1920 bytes. The byte under the odd last column must stay
            // as it was.
            const bool inside = row < height / 2 && column < 2 * (width / 2);
            ASSERT_EQ(chroma.Row(row)[column], inside ? 128 : 0xAA) << row << "," << column;
        }
}

TEST_F(CCudaModuleTest, LaunchWaitsForTheStreamUnlessNoWait)
{
    CCudaModulePtr module = GetModule();
    ASSERT_TRUE(module);
    DeviceBuffer bgra(mDevice, 64, 2);
    DeviceBuffer luma(mDevice, 16, 2);
    CCudaParList pars;
    pars.AddValue(luma.Data());
    pars.AddValue(bgra.Data());
    pars.AddValue(16);
    pars.AddValue(2);
    pars.AddValue(luma.Pitch());
    pars.AddValue(bgra.Pitch());
    mSim.setNotReady(3);
    EXPECT_EQ(module->Launch2DKernel("BGRAToNV12Luma", 16, 2, 16, 16, pars, nullptr, false, 0), 0);
    // Three queries answer not ready and the fourth ends the wait.
    EXPECT_EQ(mSim.callCount("cuStreamQuery"), 4);
    mSim.setNotReady(3);
    EXPECT_EQ(module->Launch2DKernel("BGRAToNV12Luma", 16, 2, 16, 16, pars, nullptr, true, 0), 0);
    // The count runs on from 4, so the launch without waiting made one query and returned success
    // although the stream was not ready.
    EXPECT_EQ(mSim.callCount("cuStreamQuery"), 5);
    EXPECT_EQ(mLogger->GetLines().size(), 0u);
}

TEST_F(CCudaModuleTest, LaunchFailuresCarryTheDriverCode)
{
    CCudaModulePtr module = GetModule();
    ASSERT_TRUE(module);
    DeviceBuffer bgra(mDevice, 64, 2);
    DeviceBuffer luma(mDevice, 16, 2);
    CCudaParList pars;
    pars.AddValue(luma.Data());
    pars.AddValue(bgra.Data());
    pars.AddValue(16);
    pars.AddValue(2);
    pars.AddValue(luma.Pitch());
    pars.AddValue(bgra.Pitch());

    // The function is looked up by name at launch, so a wrong name shows up here and not when the
    // module loads. 0x1F4 is 500.
    EXPECT_EQ(module->Launch2DKernel("NoSuchKernel", 16, 2, 16, 16, pars, nullptr, false, 0),
              static_cast<int32_t>(0x8BF401F4));
    EXPECT_EQ(mLogger->CountLines(5, "Cuda error 500 while looking up function NoSuchKernel."), 1u);

    // 64 * 32 = 2048 threads in a block exceed the 1024 that CUDA devices commonly allow. The
    // launch call itself is refused, hence the word upfront in the log, in contrast to the
    // completion errors below.
    EXPECT_EQ(module->Launch2DKernel("BGRAToNV12Luma", 16, 2, 64, 32, pars, nullptr, false, 0),
              static_cast<int32_t>(0x8BF40001));
    EXPECT_EQ(mLogger->CountLines(5, "Cuda upfront error 1 running function BGRAToNV12Luma."), 1u);

    // A kernel that never finishes is given up after the poll limit.
    SetCudaLaunchPollLimitForTesting(3);
    // With -1 the stream stays not ready for good, so the poll limit of 3 is what ends the wait.
    // The result is 702, or 0x2BE.
    mSim.setNotReady(-1);
    EXPECT_EQ(module->Launch2DKernel("BGRAToNV12Luma", 16, 2, 16, 16, pars, nullptr, false, 0),
              static_cast<int32_t>(0x8BF402BE));
    EXPECT_EQ(mLogger->CountLines(5, "Cuda completion error 702 running function BGRAToNV12Luma."), 1u);
    // The stream must be able to finish again, or the next launch would end with 702 as well and
    // hide the 700 it is meant to show.
    mSim.setNotReady(0);

    // A stray access in strict mode (a third row the buffers lack) is a
    // sticky 700.
    mSim.setStrict(1);
    pars.Reset();
    pars.AddValue(luma.Data());
    pars.AddValue(bgra.Data());
    pars.AddValue(16);
    pars.AddValue(3);
    pars.AddValue(luma.Pitch());
    pars.AddValue(bgra.Pitch());
    EXPECT_EQ(module->Launch2DKernel("BGRAToNV12Luma", 16, 3, 16, 16, pars, nullptr, false, 0),
              static_cast<int32_t>(0x8BF402BC));
    EXPECT_EQ(mLogger->CountLines(5, "Cuda completion error 700 running function BGRAToNV12Luma."), 1u);
    // A sticky error stays with the context after the failing call, so this case comes last in the
    // test.
    EXPECT_EQ(mSim.stickyError(), 700);
}

TEST(CCudaParList, PacksValuesAlignedAndDropsWhatDoesNotFit)
{
    // The largest list the nodes build.
    CCudaParList pars;
    const F4 group{};
    for (int i = 0; i < 4; ++i)
        pars.AddValue(group);
    for (int i = 0; i < 3; ++i)
        pars.AddValue(static_cast<void*>(nullptr));
    for (int i = 0; i < 5; ++i)
        pars.AddValue(i);
    pars.AddValue(0.0f);
    pars.AddValue(255.0f);
    // Four 16-byte groups end at 64, three pointers take 64 to 88, five ints 88 to 108, and the
    // two floats sit at 108 and 112. Nothing here needs padding.
    const int offsets[] = {0, 16, 32, 48, 64, 72, 80, 88, 92, 96, 100, 104, 108, 112};
    ASSERT_EQ(pars.GetCount(), 14);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(pars.GetOffset(i), offsets[i]) << i;

    // A 12-byte value is aligned to 8.
    pars.Reset();
    const char twelve[12] = {};
    pars.AddValue('a');
    pars.Add(twelve, 12);
    // The single char ends at 1, and the next value is moved up to 8. Aligning it to its own size
    // would have given 12.
    EXPECT_EQ(pars.GetOffset(1), 8);

    // Past 32 values, or past 256 bytes, nothing more is added.
    pars.Reset();
    // 40 ints would be 160 bytes, well under the byte limit, so it is the count of 32 that stops
    // this loop.
    for (int i = 0; i < 40; ++i)
        pars.AddValue(i);
    EXPECT_EQ(pars.GetCount(), 32);
    pars.Reset();
    for (int i = 0; i < 17; ++i)
        pars.AddValue(group);
    // 16 groups of 16 bytes fill the 256 bytes exactly, and the 17th is dropped. The count is what
    // shows that a value was left out.
    EXPECT_EQ(pars.GetCount(), 16);
    // Even four more bytes do not fit in a full list, though its 16 entries are far below the
    // limit of 32.
    pars.AddValue(1);
    EXPECT_EQ(pars.GetCount(), 16);
}

}  // namespace
