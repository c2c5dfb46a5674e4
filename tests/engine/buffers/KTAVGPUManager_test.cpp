/*
 * Tests how the manager lists, opens, keeps and closes GPUs, with a fake platform in place of real
 * devices. Init takes the platform's list; a lookup then finds an entry in it, has the platform
 * make the object, calls its Init and keeps it if that succeeds. Tests steer the fake through its
 * list, makes and init fields and read the creates and deinits counters to see when the manager
 * really went to the platform.
 */
#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVGPUPlatformInterface.h"
#include "engine/buffers/testing/KTAVGPUManagerTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// A GPU object that only counts: its Init answers what the platform says.
class CountingGPU : public KTAVGPUInterface {
public:
    // The counter belongs to the platform and is held by reference, so the platform must outlive
    // the GPU objects.
    CountingGPU(const KTAVGPUInfo& info, KTAVResult init, std::atomic<int>& deinits)
        : mInfo(info), mInit(init), mDeinits(deinits)
    {
    }
    // The answer is fixed when the object is made; a later change to the platform's init affects
    // new objects only.
    KTAVResult Init() override { return mInit; }
    void Deinit() override { ++mDeinits; }
    int64_t GetID() const override { return mInfo.gpuID; }
    std::string GetName() const override { return mInfo.name; }
    int32_t GetKind() const override { return mInfo.kind; }
    Metal_GPUBuffer* NewBuffer(int32_t, KTAVBufferGPUConfig) override { return nullptr; }
    Metal_GPUBuffer* ReallocateBuffer(Metal_GPUBuffer*, int32_t, KTAVBufferGPUConfig) override { return nullptr; }
    void FreeBuffer(Metal_GPUBuffer*) override {}
    KTAVResult AllocateCopyResources(int64_t*) override { return KTAVResult::Ok; }
    KTAVResult ReleaseCopyResources(int64_t) override { return KTAVResult::Ok; }
    KTAVResult CopyToRAM(int64_t, Metal_GPUBuffer*, uint8_t*, int64_t*) override { return KTAVResult::Ok; }
    KTAVResult CopyFromRAM(int64_t, const uint8_t*, const KTAVVideoFormat&, Metal_GPUBuffer*) override
    {
        return KTAVResult::Ok;
    }
    KTAVResult CopyGPUToGPU(Metal_GPUBuffer*, Metal_GPUBuffer*) override { return KTAVResult::Ok; }
    KTAVResult Reserved1() override { return KTAVResult::Ok; }
    KTAVResult Reserved2() override { return KTAVResult::Ok; }
    KTAVResult ConvertGPUToGPU(int64_t, Metal_GPUBuffer*, Metal_GPUBuffer*, const void*) override
    {
        return KTAVResult::Ok;
    }

private:
    KTAVGPUInfo mInfo;
    KTAVResult mInit;
    std::atomic<int>& mDeinits;
};

class FakePlatform : public KTAVGPUPlatformInterface {
public:
    std::vector<KTAVGPUInfo> GetGPUList() override { return list; }
    std::shared_ptr<KTAVGPUInterface> CreateGPU(const KTAVGPUInfo* info) override
    {
        // Counts attempts, including those that return null.
        ++creates;
        if (!makes)
            return nullptr;
        return std::make_shared<CountingGPU>(*info, init, deinits);
    }

    std::vector<KTAVGPUInfo> list;
    bool makes = true;
    KTAVResult init{KTAVResult::Ok};
    std::atomic<int> creates{0};
    std::atomic<int> deinits{0};
};

class KTAVGPUManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ids 0 and 22 differ from the positions 0 and 1, so a mix-up of id and index shows in
        // the AMD entry.
        mPlatform.list = {{0, "Intel Card", KTAVGPUKindIntel, 11}, {22, "AMD Card", KTAVGPUKindAMD, 22}};
        mPrevious = KTAVGPUPlatformInterface::Install(&mPlatform);
    }
    void TearDown() override
    {
        // The manager goes while the fake is still installed and alive.
        mManager.reset();
        KTAVGPUPlatformInterface::Install(mPrevious);
    }

    FakePlatform mPlatform;
    KTAVGPUPlatformInterface* mPrevious = nullptr;
    // Built before SetUp installs the fake; tests call Init after that, which is when the list is
    // read.
    std::unique_ptr<KTAVGPUManager> mManager = KTAVGPUManagerTesting::MakeSeparateManager();
};

TEST_F(KTAVGPUManagerTest, NothingIsFoundBeforeInit)
{
    std::shared_ptr<KTAVGPUInterface> gpu;
    EXPECT_EQ(mManager->GetGPU(0, &gpu).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_FALSE(mManager->IsInitialized());
    EXPECT_EQ(mPlatform.creates, 0);
    // The null output is reported even though the lookup would find nothing.
    EXPECT_EQ(mManager->GetGPU(0, nullptr).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVGPUManagerTest, AGPUIsOpenedOnceAndKeptUntilDeinit)
{
    ASSERT_TRUE(mManager->Init().Succeeded());
    std::shared_ptr<KTAVGPUInterface> first;
    std::shared_ptr<KTAVGPUInterface> second;
    ASSERT_TRUE(mManager->GetGPU(22, &first).Succeeded());
    ASSERT_TRUE(mManager->GetGPU(22, &second).Succeeded());
    EXPECT_EQ(first, second);
    EXPECT_EQ(mPlatform.creates, 1);
    EXPECT_EQ(first->GetKind(), KTAVGPUKindAMD);

    // first and second still hold the object, so it is closed here but not destroyed.
    mManager->Deinit();
    EXPECT_EQ(mPlatform.deinits, 1);
    EXPECT_FALSE(mManager->IsInitialized());
    // The list stays, so the GPU is opened again as a new object.
    std::shared_ptr<KTAVGPUInterface> reopened;
    ASSERT_TRUE(mManager->GetGPU(22, &reopened).Succeeded());
    // first is still alive, so a new object cannot reuse its address and the comparison is
    // meaningful.
    EXPECT_NE(reopened, first);
    EXPECT_EQ(mPlatform.creates, 2);
}

TEST_F(KTAVGPUManagerTest, AFailedOpeningIsTriedAgainAndKeepsNothing)
{
    ASSERT_TRUE(mManager->Init().Succeeded());
    std::shared_ptr<KTAVGPUInterface> gpu;
    mPlatform.init = KTAVResult::ErrTimeOut;
    EXPECT_EQ(mManager->GetGPU(0, &gpu).GetCode(), KTAVResult::ErrTimeOut);
    EXPECT_EQ(gpu, nullptr);
    mPlatform.makes = false;
    // A platform that returns no object gives ErrUnknown, whereas a failed Init passes its own
    // code on.
    EXPECT_EQ(mManager->GetGPU(0, &gpu).GetCode(), KTAVResult::ErrUnknown);
    mPlatform.makes = true;
    mPlatform.init = KTAVResult::Ok;
    EXPECT_TRUE(mManager->GetGPU(0, &gpu).Succeeded());
    // One failed Init, one null object and one success make three attempts: neither failure was
    // kept.
    EXPECT_EQ(mPlatform.creates, 3);
    EXPECT_EQ(mManager->GetGPU(5, &gpu).GetCode(), KTAVResult::ErrNotFound);
}

TEST_F(KTAVGPUManagerTest, LookupsByKindIndexAndName)
{
    ASSERT_TRUE(mManager->Init().Succeeded());
    std::shared_ptr<KTAVGPUInterface> gpu;
    // Kind -1 matches any GPU here, so index 1 counts through the whole list and reaches AMD.
    ASSERT_TRUE(mManager->GetGPUByIndex(-1, 1, &gpu).Succeeded());
    EXPECT_EQ(gpu->GetKind(), KTAVGPUKindAMD);
    ASSERT_TRUE(mManager->GetGPUByIndex(KTAVGPUKindIntel, 0, &gpu).Succeeded());
    EXPECT_EQ(gpu->GetID(), 0);
    EXPECT_EQ(mManager->GetGPUByIndex(KTAVGPUKindNVIDIA, 0, &gpu).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(mManager->GetGPUByIndex(-1, 2, &gpu).GetCode(), KTAVResult::ErrNotFound);
    ASSERT_TRUE(mManager->GetGPUByName("AMD Card", 0, &gpu).Succeeded());
    EXPECT_EQ(gpu->GetID(), 22);
    EXPECT_EQ(mManager->GetGPUByName("amd part", 0, &gpu).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_TRUE(mManager->HasGPUOfKind(KTAVGPUKindAMD));
    // HasGPUOfKind takes -1 as a plain kind, not as the wildcard of GetGPUByIndex.
    EXPECT_FALSE(mManager->HasGPUOfKind(-1));
    // Without an output a walk that finds nothing still says so; only a
    // GPU that is found needs somewhere to go.
    EXPECT_EQ(mManager->GetGPUByIndex(KTAVGPUKindNVIDIA, 0, nullptr).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(mManager->GetGPUByName("amd part", 0, nullptr).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(mManager->GetGPUByIndex(-1, 1, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mManager->GetGPUByName("AMD Card", 0, nullptr).GetCode(), KTAVResult::ErrNullPointer);

    KTAVGPUInfo info;
    ASSERT_TRUE(mManager->GetGPUInfo(22, &info).Succeeded());
    EXPECT_EQ(info.name, "AMD Card");
    EXPECT_EQ(info.registryID, 22u);
    EXPECT_EQ(mManager->GetGPUInfo(7, &info).GetCode(), KTAVResult::ErrNotFound);
}

TEST_F(KTAVGPUManagerTest, AnEmptyListLeavesTheEarlierOne)
{
    ASSERT_TRUE(mManager->Init().Succeeded());
    mPlatform.list.clear();
    // The platform's empty answer fails this Init, yet the two known GPUs and the initialized
    // state stay.
    EXPECT_EQ(mManager->Init().GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(mManager->GetGPUList().size(), 2u);
    EXPECT_TRUE(mManager->IsInitialized());
}

} // namespace
