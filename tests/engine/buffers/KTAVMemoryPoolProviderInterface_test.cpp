/*
 * Checks that RAM and GPU storage ask the installed provider for their pool when they are
 * constructed. The installed provider is shared state, so each test puts the previous one back.
 */
#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMemoryPoolGPU.h"
#include "engine/buffers/KTAVMemoryPoolProviderInterface.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Pools of the test's own, installed in place of the manager's for one test;
// GPU pools are asked for and never there.
class KTAVTestPoolProvider final : public KTAVMemoryPoolProviderInterface {
public:
    // The previous provider is read before this one is installed; the other order would save this
    // object as its own predecessor.
    KTAVTestPoolProvider() : mPrevious(GetInstalled()) { Install(this); }
    ~KTAVTestPoolProvider() override { Install(mPrevious); }

    std::shared_ptr<KTAVMemoryPoolRAM> GetMemoryPoolRAM() const override { return mRAM; }
    std::shared_ptr<KTAVMemoryPoolGPU> GetMemoryPoolGPU(uint64_t gpuID) const override
    {
        // The id is recorded from a const method, which is why the field is mutable.
        mAskedGPU = gpuID;
        return nullptr;
    }

    const std::shared_ptr<KTAVMemoryPoolRAM> mRAM = std::make_shared<KTAVMemoryPoolRAM>("MEMPOOL RAM Test", 4, 4096);
    mutable uint64_t mAskedGPU = 0;

private:
    KTAVMemoryPoolProviderInterface* const mPrevious;
};

TEST(KTAVMemoryPoolProviderTest, StorageTakesItsPoolFromTheInstalledProvider)
{
    KTAVTestPoolProvider pools;
    {
        KTAVBufferRAM ram("producer", 1000);
        EXPECT_NE(ram.GetData(), nullptr);
        // The entry in this pool proves that the block came from here and not from the manager.
        EXPECT_EQ(pools.mRAM->GetEntryCount(), 1);
    }
    KTAVBufferGPUConfig config;
    config.mGPUID = 7;
    KTAVBufferGPU gpu("producer", config);
    EXPECT_EQ(pools.mAskedGPU, 7u);
    EXPECT_EQ(gpu.mGPUBuffer, nullptr);
}

TEST(KTAVMemoryPoolProviderTest, WithoutAProviderStorageHasNoBlock)
{
    KTAVMemoryPoolProviderInterface* previous = KTAVMemoryPoolProviderInterface::GetInstalled();
    KTAVMemoryPoolProviderInterface::Install(nullptr);
    // Construction does not fail without a provider; the storage simply has null data, which users
    // must check.
    KTAVBufferRAM ram("producer", 1000);
    EXPECT_EQ(ram.GetData(), nullptr);
    KTAVMemoryPoolProviderInterface::Install(previous);
}

} // namespace
