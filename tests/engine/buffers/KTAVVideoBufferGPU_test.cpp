#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVGPUResources.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVMemoryPoolGPU.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVToneMappingParameters.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/buffers/testing/KTAVGPUMetalTesting.h"
#include "engine/manager/KTAVManager.h"
#include "platform/metal/MTLTexture.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

class KTAVVideoBufferGPUTest : public ::testing::Test {
protected:
    static KTAVVideoFormat Format(int32_t width, int32_t height, KTAVFourCC fourCC)
    {
        return KTAVVideoFormat(KTAVVideoFormat::MakeSize(width, height), fourCC, 709, 60.0);
    }

    // A RAM picture of random bytes.
    static KTAVVideoBufferPtr RandomPicture(const KTAVVideoFormat& format)
    {
        auto buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("camera", format, 0, false);
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(buffer, &ram);
        std::mt19937 random(static_cast<uint32_t>(format.mFourCC));
        for (int64_t i = 0; i < ram->GetSize(); ++i)
            ram->GetData()[i] = static_cast<uint8_t>(random());
        return buffer;
    }

    static std::vector<uint8_t> Bytes(const KTAVMediaBufferPtr& buffer)
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferReadLock lock(buffer, &ram);
        if (!lock.IsLocked())
            return {};
        return std::vector<uint8_t>(ram->GetData(), ram->GetData() + ram->GetSize());
    }

    static KTAVVideoBufferPtr Video(const KTAVMediaBufferPtr& buffer)
    {
        return std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
    }

    KTAVSoftwareGPUEnvironment mEnvironment;
};

class KTAVVideoBufferRoundTripTest : public KTAVVideoBufferGPUTest, public ::testing::WithParamInterface<KTAVFourCC> {};

TEST_P(KTAVVideoBufferRoundTripTest, RAMToGPUToRAMGivesTheSameBytes)
{
    auto picture = RandomPicture(Format(1920, 1080, GetParam()));
    picture->SetTimestamp(KTAVTimestamp(5000));
    picture->SetDuration(KTAVDuration(16667));
    KTAVGPUResources resources;
    ASSERT_TRUE(resources.AllocateResources(0).Succeeded());
    KTAVMediaBufferPtr onGPU;
    ASSERT_EQ(resources.CopyToGPU(picture, &onGPU).GetCode(), KTAVResult::Ok);
    ASSERT_TRUE(onGPU->IsGPUBuffer());
    EXPECT_EQ(onGPU->GetTimestamp().GetMicroseconds(), 5000);
    KTAVMediaBufferPtr back;
    ASSERT_TRUE(resources.CopyToRAM(Video(onGPU), &back, true).Succeeded());
    EXPECT_FALSE(back->IsGPUBuffer());
    EXPECT_EQ(Bytes(back), Bytes(picture));
    EXPECT_EQ(back->GetDuration().GetMicroseconds(), 16667);
    EXPECT_EQ(back->GetName(), "camera");
}

INSTANTIATE_TEST_SUITE_P(FourCCs, KTAVVideoBufferRoundTripTest,
                         ::testing::Values(KTAVMakeFourCC("NV12"), KTAVMakeFourCC("YUY2"), KTAVMakeFourCC("BGRA")));

TEST_F(KTAVVideoBufferGPUTest, GPUStorageReportsFourOrEightBytesAPixel)
{
    const KTAVVideoFormat format = Format(1920, 1080, KTAVMakeFourCC("BGRA"));
    auto standard = KTAVVideoBuffer::GetVideoBuffer_GPU("g", format, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault,
                                                        nullptr, 0);
    auto wide = KTAVVideoBuffer::GetVideoBuffer_GPU("g", format, 0, KTAVBufferGPUConfig::GPUBufferTypeWide, nullptr, 0);
    EXPECT_EQ(standard->GetDataSize(), 8294400);
    EXPECT_EQ(wide->GetCapacity(), 16588800);
    std::shared_ptr<KTAVBufferGPU> storage;
    KTAVMediaBufferReadLock lock(standard, &storage);
    ASSERT_TRUE(storage->mGPUBuffer);
    EXPECT_EQ(storage->mConfig.mWidth, 1920);
}

TEST_F(KTAVVideoBufferGPUTest, CopiesOnTheGPUShowTheSourcesPicture)
{
    auto picture = RandomPicture(Format(64, 32, KTAVMakeFourCC("YUY2")));
    KTAVMediaBufferPtr onGPU;
    ASSERT_TRUE(picture->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &onGPU).Succeeded());
    KTAVMediaBufferPtr copy;
    ASSERT_TRUE(Video(onGPU)->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &copy).Succeeded());
    ASSERT_TRUE(copy->IsGPUBuffer());
    KTAVMediaBufferPtr back;
    ASSERT_TRUE(Video(copy)->CopyToRAM(-1, &back).Succeeded());
    EXPECT_EQ(Bytes(back), Bytes(picture));
}

TEST_F(KTAVVideoBufferGPUTest, TheToneMappedCopyBendsLumaAndKeepsChroma)
{
    auto picture = RandomPicture(Format(64, 32, KTAVMakeFourCC("YUY2")));
    KTAVMediaBufferPtr onGPU;
    ASSERT_TRUE(picture->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &onGPU).Succeeded());
    KTAVMediaBufferPtr converted;
    EXPECT_EQ(Video(onGPU)->CopyToGPUConverted(-1, &converted, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    const KTAVToneMappingParameters parameters;
    ASSERT_TRUE(Video(onGPU)->CopyToGPUConverted(-1, &converted, &parameters).Succeeded());
    ASSERT_TRUE(converted->IsGPUBuffer());
    KTAVMediaBufferPtr back;
    ASSERT_TRUE(Video(converted)->CopyToRAM(-1, &back).Succeeded());
    const std::vector<uint8_t> in = Bytes(picture);
    const std::vector<uint8_t> out = Bytes(back);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // Default parameters: y = 2x / (1 + x) on luma; chroma unchanged.
        const double x = in[i] / 255.0;
        const int expected = i % 2 == 0 ? static_cast<int>(std::lround(255.0 * 2.0 * x / (1.0 + x))) : in[i];
        ASSERT_EQ(out[i], expected) << i;
    }
    EXPECT_EQ(KTAVGPUMetalTesting::GetLastToneMappingParameters(*mEnvironment.GetGPU()), parameters);
}

TEST_F(KTAVVideoBufferGPUTest, UploadsTheGPUCannotHoldAreRefusedWithTheOutputUntouched)
{
    KTAVMediaBufferPtr output;
    // No texture layout for I420.
    auto i420 = RandomPicture(Format(64, 32, KTAVMakeFourCC("I420")));
    EXPECT_EQ(i420->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &output).GetCode(),
              KTAVResult::ErrInvalidFormat);
    // A block shorter than its layout is not read past its end.
    auto shortBlock = KTAVVideoBuffer::GetVideoBuffer_RAM("short", Format(64, 32, KTAVMakeFourCC("BGRA")), 100, false);
    EXPECT_EQ(shortBlock->CopyToGPU(-1, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault, &output).GetCode(),
              KTAVResult::ErrInvalidParameter);
    // A GPU that is not listed.
    auto bgra = RandomPicture(Format(64, 32, KTAVMakeFourCC("BGRA")));
    EXPECT_EQ(bgra->CopyToGPU(-1, 12345, KTAVBufferGPUConfig::GPUBufferTypeDefault, &output).GetCode(),
              KTAVResult::ErrNotFound);
    EXPECT_EQ(output, nullptr);
}

TEST_F(KTAVVideoBufferGPUTest, TheGPUPoolReusesBuffersOfItsGPU)
{
    auto pool = KTAVManager::GetInstance()->GetMemoryPoolGPU(0);
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->GetName(), "MEMPOOL GPU 0 - Software GPU");
    const KTAVVideoFormat format = Format(64, 32, KTAVMakeFourCC("NV12"));
    Metal_GPUBuffer* first = nullptr;
    {
        auto frame = KTAVVideoBuffer::GetVideoBuffer_GPU("a", format, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault,
                                                         nullptr, 0);
        std::shared_ptr<KTAVBufferGPU> storage;
        KTAVMediaBufferReadLock lock(frame, &storage);
        first = storage->mGPUBuffer;
        ASSERT_TRUE(first);
    }
    auto again = KTAVVideoBuffer::GetVideoBuffer_GPU("b", format, 0, KTAVBufferGPUConfig::GPUBufferTypeDefault,
                                                     nullptr, 0);
    std::shared_ptr<KTAVBufferGPU> storage;
    KTAVMediaBufferReadLock lock(again, &storage);
    EXPECT_EQ(storage->mGPUBuffer, first);
    EXPECT_EQ(pool->GetEntryCount(), 1);
}

TEST_F(KTAVVideoBufferGPUTest, CopyResourcesFollowTheBuffersGPU)
{
    KTAVGPUResources resources;
    EXPECT_EQ(resources.GetHandle(), -1);
    ASSERT_TRUE(resources.AllocateResources(0).Succeeded());
    const int64_t handle = resources.GetHandle();
    EXPECT_GT(handle, 0);
    EXPECT_EQ(resources.AllocateResources(0).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(resources.GetHandle(), handle);
    EXPECT_EQ(resources.AllocateResources(999).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(resources.GetGPUID(), 0u);

    KTAVGPUResources following;
    auto picture = RandomPicture(Format(32, 16, KTAVMakeFourCC("BGRA")));
    KTAVMediaBufferPtr onGPU;
    ASSERT_TRUE(resources.CopyToGPU(picture, &onGPU).Succeeded());
    uint64_t gpuID = 7;
    EXPECT_TRUE(onGPU->GetGPUStorageID(&gpuID).Succeeded());
    EXPECT_EQ(gpuID, 0u);
    EXPECT_EQ(picture->GetGPUStorageID(&gpuID).GetCode(), KTAVResult::ErrInvalidCast);
    KTAVMediaBufferPtr back;
    ASSERT_TRUE(following.CopyToRAM(Video(onGPU), &back, true).Succeeded());
    EXPECT_EQ(following.GetGPUID(), 0u);
    EXPECT_GT(following.GetHandle(), 0);
    EXPECT_EQ(Bytes(back), Bytes(picture));
}

TEST_F(KTAVVideoBufferGPUTest, FollowingWithoutAHandleReportsTheInvalidStateForAPictureInRAM)
{
    // Nothing to follow on a RAM picture: without a handle of its own the
    // copy is refused as ErrInvalidState, not with the storage's kind.
    KTAVGPUResources resources;
    auto picture = RandomPicture(Format(32, 16, KTAVMakeFourCC("BGRA")));
    KTAVMediaBufferPtr output;
    EXPECT_EQ(resources.CopyToRAM(picture, &output, true).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(resources.CopyToRAM(picture, &output, false).GetCode(), KTAVResult::ErrInvalidState);
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(resources.GetHandle(), -1);
}

} // namespace
