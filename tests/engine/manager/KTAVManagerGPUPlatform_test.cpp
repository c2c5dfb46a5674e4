/*
 * Checks that asking for the manager installs the platform's GPU interface, and that the hooks
 * list and make GPUs. The software devices are chosen before the manager is asked for, so the list
 * holds one known GPU. Its entry is then turned into a GPU object, and its ID and name go into a
 * memory pool.
 */
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVGPUPlatformInterface.h"
#include "engine/buffers/KTAVMemoryPoolGPU.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(KTAVManagerGPUPlatformTest, TheManagerGivesTheGPUManagerThePlatformsGPUs)
{
    MTLSoftwareGPUTesting::UseDefaultDevices();
    KTAVManager::GetInstance();
    ASSERT_NE(KTAVGPUPlatformInterface::GetInstalled(), nullptr);
    const auto list = KTAVGPUPlatformInterface::GetInstalled()->GetGPUList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].gpuID, 0);
    EXPECT_EQ(list[0].name, "Software GPU");
    EXPECT_EQ(list[0].kind, KTAVGPUKindIntel);
    EXPECT_EQ(GetGPUListPlatformSpecific().size(), KTAVGPUMetal::EnumerateGPUs().size());

    // The hook makes the GPU object but leaves its opening to the GPU manager.
    auto gpu = std::dynamic_pointer_cast<KTAVGPUMetal>(CreateGPUPlatformSpecific(&list[0]));
    ASSERT_TRUE(gpu);
    EXPECT_EQ(gpu->GetName(), "Software GPU");
    // No layer yet, which shows that the object is still unopened.
    EXPECT_EQ(gpu->GetLayer(), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<KTAVGPUMetal>(CreateGPUPlatformSpecific(nullptr))->GetID(), -1);

    // Its pool is named after the GPU.
    KTAVManager::GetInstance()->CreateMemoryPoolGPU(static_cast<uint64_t>(list[0].gpuID), list[0].name);
    EXPECT_EQ(KTAVManager::GetInstance()->GetMemoryPoolGPU(0)->GetName(), "MEMPOOL GPU 0 - Software GPU");
    // The manager is a shared instance, so the pool is taken away again for the tests that follow.
    KTAVManager::GetInstance()->SetMemoryPoolGPU(0, nullptr);
}

} // namespace
