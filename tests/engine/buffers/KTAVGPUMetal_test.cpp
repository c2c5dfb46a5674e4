/*
 * Tests the Metal GPU object on a software device: opening it, enumerating devices, surviving
 * device notifications, and moving pictures between RAM, textures and pixel buffers. The devices,
 * the texture cache failure switch and the bundle variable reach beyond a single object, so a test
 * arranges them before calling Init. The buffer tests build on the same fixture with an engine
 * that is already open. They mostly upload a known picture, copy or convert it, then download it
 * and compare bytes.
 */
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVToneMappingParameters.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/sinks/metallayer/KTAVMetalLayer.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/testing/CVMetalTextureCacheTesting.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <vector>

namespace {

// The order matters: the Init failure test leaves out entries by position, with index 0 the vertex
// shader and index 6 the Y420 shader.
const char* const kAllFunctions[] = {"ktva_quadVertexShader",   "ktva_copyFragmentShader", "ktva_bgraFragmentShader",
                                     "ktva_rgbaFragmentShader", "ktva_nv12FragmentShader", "ktva_yuy2FragmentShader",
                                     "ktva_y420FragmentShader", "ktva_debugFragmentShader"};

class KTAVGPUMetalTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ended the test early, so a cache failure switched on or a changed
    // device list does not reach the next test. Waiting for idle comes before the devices are
    // replaced.
    void TearDown() override
    {
        CVMetalTextureCacheTesting::SetCacheCreationFails(false);
        MTLSoftwareGPUTesting::WaitUntilIdle();
        MTLSoftwareGPUTesting::UseDefaultDevices();
    }

    // Returns the object before Init, so that a test can first arrange the devices, the cache or
    // the library that Init will meet.
    static std::shared_ptr<KTAVGPUMetal> Make(uint64_t registryID = 0)
    {
        KTAVGPUInfo info;
        info.gpuID = 0;
        info.name = "Software GPU";
        info.registryID = registryID;
        return std::make_shared<KTAVGPUMetal>(&info);
    }

    // Points the main bundle at a folder whose library lists these names
    // (no library file when writeLibrary is false).
    void UseLibrary(const std::vector<const char*>& names, bool writeLibrary = true)
    {
        // Opening the stream truncates the file, so a second call replaces the earlier list of
        // names. With writeLibrary false, a file that is already in the folder stays as it is.
        if (writeLibrary) {
            std::ofstream file(mBundle.Path("default.metallib"));
            file << "metallib-manifest 1\n";
            for (const char* name : names)
                file << name << "\n";
        }
        setenv("PONTARO_MAIN_BUNDLE_RESOURCES", mBundle.GetPath().c_str(), 1);
    }

    CTestSavedEnvironment mEnvironment{"PONTARO_MAIN_BUNDLE_RESOURCES"};
    CTestTemporaryFolder mBundle{"bundle"};
};

// Registry ID 0x200 selects the second device although the first is also present, while 0x999
// matches neither and falls back to the first instead of failing.
TEST_F(KTAVGPUMetalTest, InitOpensTheDeviceOfItsRegistryIDOrElseTheFirst)
{
    MTLSoftwareGPUTesting::SetDevices({{"First", 0x100, false, "Intel", true}, {"Second", 0x200, true, "AMD", true}});
    auto matched = Make(0x200);
    ASSERT_EQ(matched->Init().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(matched->GetDevice()->name(), "Second");
    auto layer = matched->GetLayer();
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->isOpaque());
    EXPECT_TRUE(layer->framebufferOnly());
    EXPECT_EQ(layer->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(layer->autoresizingMask(), 18u);
    EXPECT_EQ(layer->device(), matched->GetDevice());

    auto unmatched = Make(0x999);
    ASSERT_EQ(unmatched->Init().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(unmatched->GetDevice()->name(), "First");
}

// Breaks one requirement of Init at a time and repairs it before the next, because an earlier
// failure would hide the later one. The code tells the causes apart: no device or no usable
// library gives ErrNotInitialized, no texture cache ErrTimeOut, and a missing shader ErrUnknown.
TEST_F(KTAVGPUMetalTest, InitFailsWithoutDeviceTextureCacheLibraryOrShaders)
{
    MTLSoftwareGPUTesting::SetDevices({});
    EXPECT_EQ(Make()->Init().GetCode(), KTAVResult::ErrNotInitialized);
    MTLSoftwareGPUTesting::UseDefaultDevices();

    CVMetalTextureCacheTesting::SetCacheCreationFails(true);
    EXPECT_EQ(Make()->Init().GetCode(), KTAVResult::ErrTimeOut);
    CVMetalTextureCacheTesting::SetCacheCreationFails(false);

    UseLibrary({}, false);
    EXPECT_EQ(Make()->Init().GetCode(), KTAVResult::ErrNotInitialized);
    // The bundle variable still points at this folder, so Init now finds a file, but one without
    // the manifest header. It is refused with the same code as an absent file.
    std::ofstream(mBundle.Path("default.metallib")) << "not a library\n";
    EXPECT_EQ(Make()->Init().GetCode(), KTAVResult::ErrNotInitialized);

    std::vector<const char*> withoutY420(std::begin(kAllFunctions), std::end(kAllFunctions));
    // Index 6 is ktva_y420FragmentShader; the other seven names stay, so a single missing fragment
    // shader is enough to fail Init.
    withoutY420.erase(withoutY420.begin() + 6);
    UseLibrary(withoutY420);
    EXPECT_EQ(Make()->Init().GetCode(), KTAVResult::ErrUnknown);
    // Starting at the second entry drops the vertex shader. The braces choose the vector's
    // iterator range constructor, since the two pointers point at names and are not names
    // themselves.
    UseLibrary({kAllFunctions + 1, std::end(kAllFunctions)});
    EXPECT_EQ(Make()->Init().GetCode(), KTAVResult::ErrUnknown);
    UseLibrary({std::begin(kAllFunctions), std::end(kAllFunctions)});
    EXPECT_EQ(Make()->Init().GetCode(), KTAVResult::Ok);
}

// Handles are numbered per engine: 1, then 2, then 1 again once Deinit has reset the count. A
// handle kept across Deinit can therefore equal a new one. Allocating works here after Deinit
// without another Init.
TEST_F(KTAVGPUMetalTest, CopyHandlesCountFromOneAndRestartAfterDeinit)
{
    auto gpu = Make();
    ASSERT_TRUE(gpu->Init().Succeeded());
    int64_t handle = -1;
    ASSERT_TRUE(gpu->AllocateCopyResources(&handle).Succeeded());
    EXPECT_EQ(handle, 1);
    gpu->AllocateCopyResources(&handle);
    EXPECT_EQ(handle, 2);
    EXPECT_TRUE(gpu->ReleaseCopyResources(2).Succeeded());
    // Handle 77 was never given out, and releasing it still succeeds, so callers get no error for
    // an unknown handle.
    EXPECT_TRUE(gpu->ReleaseCopyResources(77).Succeeded());
    gpu->Deinit();
    gpu->AllocateCopyResources(&handle);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(gpu->AllocateCopyResources(nullptr).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVGPUMetalTest, EnumeratesKindsFromPluginNamesAndIDsFromRemovability)
{
    MTLSoftwareGPUTesting::SetDevices({{"eGPU", 0x10, true, "AMDRadeonX6000", true},
                                       {"Internal", 0x20, false, "AppleIntelKBLGraphics", true},
                                       {"Second", 0x30, false, "GeForceMTLDriver", true},
                                       {"Unknown", 0x40, false, "", true},
                                       {"Unlisted", 0x50, false, "X", false}});
    const auto gpus = KTAVGPUMetal::EnumerateGPUs();
    // This has to be an ASSERT, because the loop below uses the number of GPUs to index the five
    // expected rows.
    ASSERT_EQ(gpus.size(), 5u);
    // The rows follow the device order. The first device that is not removable, 0x20, gets ID 0,
    // while the later ones keep their registry IDs, such as 0x30. The removable 0x10 keeps its own
    // ID too, although it comes first in the list.
    const struct {
        int64_t gpuID;
        int32_t kind;
    } expected[] = {{0x10, KTAVGPUKindAMD}, {0, KTAVGPUKindIntel}, {0x30, KTAVGPUKindNVIDIA},
                    {0x40, KTAVGPUKindOther}, {0x50, KTAVGPUKindOther}};
    for (size_t i = 0; i < gpus.size(); ++i) {
        EXPECT_EQ(gpus[i].gpuID, expected[i].gpuID) << i;
        EXPECT_EQ(gpus[i].kind, expected[i].kind) << i;
    }
    EXPECT_EQ(gpus[1].name, "Internal");
    // The registry ID survives even where gpuID became 0, so the device can still be found by it
    // in Init.
    EXPECT_EQ(gpus[1].registryID, 0x20u);
    MTLSoftwareGPUTesting::SetDevices({});
    EXPECT_TRUE(KTAVGPUMetal::EnumerateGPUs().empty());
}

TEST_F(KTAVGPUMetalTest, DeviceNotificationsAreLoggedAndTheEngineGoesOn)
{
    auto gpu = Make();
    ASSERT_TRUE(gpu->Init().Succeeded());
    // The log is static and may already hold entries from other tests, so only the difference of
    // two is checked.
    const int32_t before = KTAVGPUMetal::GetDeviceNotificationLog().GetCount();
    MTLSoftwareGPUTesting::PostDeviceNotification(0, MTLDeviceRemovalRequestedNotification);
    MTLSoftwareGPUTesting::PostDeviceNotification(0, MTLDeviceWasRemovedNotification);
    EXPECT_EQ(KTAVGPUMetal::GetDeviceNotificationLog().GetCount(), before + 2);
    int64_t handle = -1;
    EXPECT_TRUE(gpu->AllocateCopyResources(&handle).Succeeded());
    // Deinit removes the observer.
    const size_t observers = MTLSoftwareGPUTesting::GetObserverCount();
    // The count is compared with its value just before Deinit, not with zero, because other live
    // engines may have observers of their own.
    gpu->Deinit();
    EXPECT_EQ(MTLSoftwareGPUTesting::GetObserverCount(), observers - 1);
}

TEST_F(KTAVGPUMetalTest, ADeviceNotificationLeavesTheProcessRunning)
{
    // Run in a child: only reaching the end gives the expected exit code,
    // so an exit from the notification (with any status) fails the test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary again for the child, so the statement does not
    // start in a fork of a process with running threads. Exit code 2 marks a failed Init and 7 the
    // end of the block; std::_Exit leaves at once, without running destructors or exit handlers.
    EXPECT_EXIT(
        {
            auto gpu = Make();
            if (!gpu->Init().Succeeded())
                std::_Exit(2);
            MTLSoftwareGPUTesting::PostDeviceNotification(9, MTLDeviceWasAddedNotification);
            MTLSoftwareGPUTesting::PostDeviceNotification(0, MTLDeviceWasRemovedNotification);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

// Gives each buffer test its own engine, opened in SetUp; a failed Init there keeps the test body
// from running. NewBuffer returns a raw pointer that the test owns, so each one is handed back
// through FreeBuffer on the engine that made it.
class KTAVGPUMetalBufferTest : public KTAVGPUMetalTest {
protected:
    void SetUp() override { ASSERT_TRUE(mGPU->Init().Succeeded()); }

    // The array reference accepts only literals of four characters plus the terminator, so a code
    // of another length does not compile.
    static KTAVVideoFormat Format(int32_t width, int32_t height, const char (&fourCC)[5])
    {
        return KTAVVideoFormat(KTAVVideoFormat::MakeSize(width, height), KTAVMakeFourCC(fourCC), 709, 60.0);
    }

    std::shared_ptr<KTAVGPUMetal> mGPU = Make();
};

TEST_F(KTAVGPUMetalBufferTest, UploadOfNV12MakesALumaAndAHalfSizeChromaTexture)
{
    const KTAVVideoFormat format = Format(1920, 1080, "NV12");
    // NV12 needs 1920 * 1080 = 2073600 luma bytes and half as many chroma bytes, 3110400 in all.
    // The chroma part fits 960 x 540 texels of two bytes each.
    std::vector<uint8_t> picture(1920 * 1080 * 3 / 2);
    std::iota(picture.begin(), picture.end(), uint8_t{0});
    Metal_GPUBuffer* buffer = mGPU->NewBuffer(0, {});
    ASSERT_TRUE(buffer);
    EXPECT_FALSE(buffer->IsValid());
    // Puts the buffer into the state an upload has to undo: a pixel buffer attached and the ready
    // flag set. If either survived, the buffer would describe the old picture next to the new
    // textures.
    CVPixelBufferRef pixels = nullptr;
    CVPixelBufferCreate(kCFAllocatorDefault, 16, 16, kCVPixelFormatType_32BGRA, nullptr, &pixels);
    Metal_GPUBuffer::AttachPixelBuffer(buffer, pixels);
    buffer->ready = true;

    ASSERT_EQ(mGPU->CopyFromRAM(-1, picture.data(), format, buffer).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(buffer->planeCount, 2);
    EXPECT_EQ(buffer->GetPixelBuffer(), nullptr);
    EXPECT_FALSE(buffer->ready);
    // Attaching added a reference, and the upload must have dropped it again: the one that remains
    // belongs to this test.
    EXPECT_EQ(CFGetRetainCount(pixels), 1);
    auto luma = buffer->GetPlaneTexture(0);
    auto chroma = buffer->GetPlaneTexture(1);
    EXPECT_EQ(luma->pixelFormat(), MTLPixelFormatR8Unorm);
    EXPECT_EQ(luma->width(), 1920u);
    EXPECT_EQ(chroma->pixelFormat(), MTLPixelFormatRG8Unorm);
    EXPECT_EQ(chroma->width(), 960u);
    EXPECT_EQ(chroma->height(), 540u);
    // The chroma texture holds the bytes after the luma plane.
    EXPECT_EQ(chroma->GetBytes()[0], picture[1920 * 1080]);

    // The 100 spare bytes make the capacity differ from the picture size, so the check on size
    // shows that it was changed from the room offered to the bytes written.
    std::vector<uint8_t> back(picture.size() + 100, 0xEE);
    int64_t size = static_cast<int64_t>(back.size());
    ASSERT_TRUE(mGPU->CopyToRAM(-1, buffer, back.data(), &size).Succeeded());
    EXPECT_EQ(size, static_cast<int64_t>(picture.size()));
    back.resize(picture.size());
    EXPECT_EQ(back, picture);
    CVPixelBufferRelease(pixels);
    mGPU->FreeBuffer(buffer);
}

TEST_F(KTAVGPUMetalBufferTest, UploadsOfOtherFourCCsOrEmptySizesChangeNothing)
{
    std::vector<uint8_t> picture(64 * 64 * 4, 1);
    Metal_GPUBuffer* buffer = mGPU->NewBuffer(0, {});
    // One case for each reason to skip: a FourCC that is not handled, a zero width, and a height
    // of 1, whose half rounds down to 0 chroma rows.
    for (const KTAVVideoFormat& format : {Format(64, 64, "I420"), Format(0, 64, "NV12"), Format(64, 1, "NV12")})
        EXPECT_EQ(mGPU->CopyFromRAM(-1, picture.data(), format, buffer).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(buffer->planeCount, 0);
    EXPECT_FALSE(buffer->IsValid());
    EXPECT_EQ(mGPU->CopyFromRAM(-1, nullptr, Format(64, 64, "BGRA"), buffer).GetCode(), KTAVResult::ErrNullPointer);

    int64_t size = 100;
    uint8_t out[100];
    // Downloading a buffer that holds no picture succeeds and reports 0 bytes through size. Only
    // the missing size pointer is an error.
    EXPECT_TRUE(mGPU->CopyToRAM(-1, buffer, out, &size).Succeeded());
    EXPECT_EQ(size, 0);
    EXPECT_EQ(mGPU->CopyToRAM(-1, buffer, out, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    mGPU->FreeBuffer(buffer);
}

TEST_F(KTAVGPUMetalBufferTest, DownloadNeverWritesPastTheCapacity)
{
    std::vector<uint8_t> picture(8 * 4 * 2, 7);
    Metal_GPUBuffer* buffer = mGPU->NewBuffer(0, {});
    ASSERT_TRUE(mGPU->CopyFromRAM(-1, picture.data(), Format(8, 4, "YUY2"), buffer).Succeeded());
    std::vector<uint8_t> out(80, 0xEE);
    // The YUY2 picture takes 8 * 4 * 2 = 64 bytes, so this capacity is one byte short. Nothing is
    // copied in part: the call succeeds with size 0 and the first output byte keeps its 0xEE. A
    // caller must therefore read size, not just the result, to know whether it got a picture.
    int64_t size = 63;
    ASSERT_TRUE(mGPU->CopyToRAM(-1, buffer, out.data(), &size).Succeeded());
    EXPECT_EQ(size, 0);
    EXPECT_EQ(out[0], 0xEE);
    mGPU->FreeBuffer(buffer);
}

TEST_F(KTAVGPUMetalBufferTest, DownloadOfAPixelBufferCopiesEveryPlaneAtItsOwnRowLength)
{
    CVPixelBufferRef pixels = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(kCFAllocatorDefault, 10, 4, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr,
                                  &pixels),
              kCVReturnSuccess);
    // Marks the first chroma byte. With four luma rows of 64 bytes ahead of it, it has to arrive
    // at offset 256 of the download.
    static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(pixels, 1))[0] = 99;
    Metal_GPUBuffer* buffer = mGPU->NewBuffer(0, {});
    Metal_GPUBuffer::AttachPixelBuffer(buffer, pixels);
    EXPECT_TRUE(buffer->IsValid());
    std::vector<uint8_t> out(1000, 0xEE);
    int64_t size = static_cast<int64_t>(out.size());
    ASSERT_TRUE(mGPU->CopyToRAM(-1, buffer, out.data(), &size).Succeeded());
    // Rows of 64 bytes: 4 luma rows and 2 chroma rows.
    EXPECT_EQ(size, 64 * 4 + 64 * 2);
    EXPECT_EQ(out[64 * 4], 99);
    // Freeing the buffer releases the pixel buffer exactly once.
    EXPECT_EQ(CFGetRetainCount(pixels), 2);
    mGPU->FreeBuffer(buffer);
    EXPECT_EQ(CFGetRetainCount(pixels), 1);
    CVPixelBufferRelease(pixels);
}

// Sends a picture through a plain copy and through a conversion, then changes the source to prove
// that neither result shares its memory. The second half repeats the copy with a source backed by
// a pixel buffer.
TEST_F(KTAVGPUMetalBufferTest, GPUCopiesShowTheSourcesPictureInTheirOwnMemory)
{
    std::vector<uint8_t> picture(16 * 8 * 4);
    std::iota(picture.begin(), picture.end(), uint8_t{3});
    Metal_GPUBuffer* source = mGPU->NewBuffer(0, {});
    Metal_GPUBuffer* copy = mGPU->NewBuffer(0, {});
    Metal_GPUBuffer* converted = mGPU->NewBuffer(0, {});
    ASSERT_TRUE(mGPU->CopyFromRAM(-1, picture.data(), Format(16, 8, "BGRA"), source).Succeeded());
    ASSERT_TRUE(mGPU->CopyGPUToGPU(source, copy).Succeeded());
    // The tone curve leaves white and black alone, and alpha.
    std::fill(picture.begin(), picture.end(), uint8_t{255});
    // Steps of 8 bytes reach the first byte of every second BGRA pixel, so those pixels become 0,
    // 255, 255, 255. Each value is an end of the curve and alpha stays 255, which lets the
    // converted picture be compared byte for byte.
    for (size_t i = 0; i < picture.size(); i += 8)
        picture[i] = 0;
    ASSERT_TRUE(mGPU->CopyFromRAM(-1, picture.data(), Format(16, 8, "BGRA"), source).Succeeded());
    ASSERT_TRUE(mGPU->CopyGPUToGPU(source, copy).Succeeded());
    EXPECT_EQ(mGPU->ConvertGPUToGPU(-1, source, converted, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    const KTAVToneMappingParameters parameters;
    ASSERT_TRUE(mGPU->ConvertGPUToGPU(-1, source, converted, &parameters).Succeeded());
    // The picture has 0 at this position. A target that shared the source's texture would now
    // download 1 and fail the comparison.
    source->GetPlaneTexture(0)->GetBytes()[0] = 1;
    for (Metal_GPUBuffer* target : {copy, converted}) {
        std::vector<uint8_t> out(picture.size());
        int64_t size = static_cast<int64_t>(out.size());
        mGPU->CopyToRAM(-1, target, out.data(), &size);
        EXPECT_EQ(out, picture);
        EXPECT_NE(target->GetPlaneTexture(0), source->GetPlaneTexture(0));
    }

    CVPixelBufferRef pixels = nullptr;
    CVPixelBufferCreate(kCFAllocatorDefault, 8, 2, kCVPixelFormatType_422YpCbCr8_yuvs, nullptr, &pixels);
    static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(pixels))[5] = 42;
    Metal_GPUBuffer::AttachPixelBuffer(source, pixels);
    // The target still holds a texture from the earlier copy. Copying from a pixel buffer gives it
    // a pixel buffer of its own and leaves no plane texture behind, so the two kinds of storage do
    // not mix.
    ASSERT_TRUE(mGPU->CopyGPUToGPU(source, copy).Succeeded());
    ASSERT_NE(copy->GetPixelBuffer(), nullptr);
    EXPECT_NE(copy->GetPixelBuffer(), pixels);
    EXPECT_EQ(static_cast<uint8_t*>(CVPixelBufferGetBaseAddress(copy->GetPixelBuffer()))[5], 42);
    EXPECT_EQ(copy->GetPlaneTexture(0), nullptr);
    EXPECT_EQ(mGPU->CopyGPUToGPU(nullptr, copy).GetCode(), KTAVResult::ErrNullPointer);
    CVPixelBufferRelease(pixels);
    for (Metal_GPUBuffer* b : {source, copy, converted})
        mGPU->FreeBuffer(b);
}

} // namespace
