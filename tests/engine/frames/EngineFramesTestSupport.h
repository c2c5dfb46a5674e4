#pragma once

// Helpers of the engine frame tests: the engine on two software GPUs named
// as the Metal devices the interop statics list, RAM and GPU engine
// buffers, and RAM storage that ends at a guard page.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVMemoryPoolProviderInterface.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/frames/KTAVFrameConversion.h"
#include "engine/frames/KTAVFrameResults.h"
#include "engine/manager/KTAVManager.h"
#include "portable-core/frames/interop/UInteropHub.h"
#include "portable-core/frames/interop/UInteropStatics.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"

namespace enginetest {

inline constexpr const char* kFixedGPUName = "Intel(R) UHD Graphics 630";
inline constexpr const char* kRemovableGPUName = "AMD Radeon Pro 5500M";
// The engine's id of the removable GPU is its registry id; the fixed one is 0.
inline constexpr int64_t kRemovableGPUID = 0x2000;

inline std::vector<MTLSoftwareGPUDeviceSpec> TwoGPUs()
{
    return {{kFixedGPUName, 0x1000, false, "", true, true}, {kRemovableGPUName, 0x2000, true, "", true, true}};
}

// The engine manager exists before the GPUs are set up.
struct ManagerFirst {
    ManagerFirst() { KTAVManager::GetInstance(); }
};

inline KTAVVideoFormat Format(KTAVFourCC fourCC, int32_t width, int32_t height)
{
    return KTAVVideoFormat(KTAVVideoFormat::MakeSize(width, height), fourCC, 709, 30.0);
}

inline KTAVVideoBufferPtr RAMBuffer(KTAVFourCC fourCC, int32_t width, int32_t height, uint32_t size = 0)
{
    return KTAVVideoBuffer::GetVideoBuffer_RAM("test", Format(fourCC, width, height), size, false);
}

// Every byte of the storage's capacity from a simple pattern.
inline void FillPattern(const KTAVVideoBufferPtr& buffer, uint32_t seed)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferWriteLock lock(buffer, &ram);
    uint32_t state = seed * 2654435761u + 1;
    for (int64_t i = 0; i < ram->GetCapacity(); ++i) {
        state = state * 1664525u + 1013904223u;
        ram->GetData()[i] = static_cast<uint8_t>(state >> 24);
    }
}

inline std::vector<uint8_t> Bytes(const KTAVVideoBufferPtr& buffer, int64_t count)
{
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVMediaBufferReadLock lock(buffer, &ram);
    return std::vector<uint8_t>(ram->GetData(), ram->GetData() + count);
}

// A RAM pool whose every block ends at a guard page (sizes that are not a
// multiple of 16 end up to 15 bytes before it, so that the block's start is
// 16-byte aligned, as the CPU kernels want their planes), installed for one
// test in place of the manager's pools.
class GuardPagedRAMPool : public KTAVMemoryPoolRAM {
public:
    GuardPagedRAMPool() : KTAVMemoryPoolRAM("guarded", 0, 0) {}
    ~GuardPagedRAMPool() override { Clear(); }

protected:
    unsigned char* AllocateRaw(const long long& size) override
    {
        auto memory = std::make_unique<GuardedMemory>(static_cast<size_t>(size) + 16);
        const uintptr_t end = reinterpret_cast<uintptr_t>(memory->End());
        unsigned char* block = reinterpret_cast<unsigned char*>((end - static_cast<uintptr_t>(size)) & ~uintptr_t{15});
        mBlocks.push_back({block, std::move(memory)});
        return block;
    }
    unsigned char* ReallocateRaw(unsigned char*, const long long&) override { return nullptr; }
    void FreeRaw(unsigned char* buffer) override
    {
        for (auto it = mBlocks.begin(); it != mBlocks.end(); ++it)
            if (it->first == buffer) {
                mBlocks.erase(it);
                return;
            }
    }
    bool CanReuse(const long long&, const long long&) override { return false; }
    bool CanGrow(const long long&, const long long&) override { return false; }

private:
    std::vector<std::pair<unsigned char*, std::unique_ptr<GuardedMemory>>> mBlocks;
};

class ScopedGuardPagedRAM : public KTAVMemoryPoolProviderInterface {
public:
    ScopedGuardPagedRAM() : mPrevious(GetInstalled()) { Install(this); }
    ~ScopedGuardPagedRAM() override { Install(mPrevious); }
    std::shared_ptr<KTAVMemoryPoolRAM> GetMemoryPoolRAM() const override { return mPool; }
    std::shared_ptr<KTAVMemoryPoolGPU> GetMemoryPoolGPU(uint64_t gpuID) const override
    {
        return mPrevious ? mPrevious->GetMemoryPoolGPU(gpuID) : nullptr;
    }

private:
    KTAVMemoryPoolProviderInterface* mPrevious;
    std::shared_ptr<KTAVMemoryPoolRAM> mPool = std::make_shared<GuardPagedRAMPool>();
};

// The conversion the engine's scaler builds: default spec, a given store
// (none), blit from the source, assign or construct the destination.
inline std::unique_ptr<KTAVFrameConversion> MakeConversion()
{
    return std::make_unique<KTAVFrameConversion>(CAbstractFrameSpec(), CManagedFrameConversion::kStoreGiven,
                                                 kFrameAliasModeBlit, kFrameOpModeAssignOrConstruct, nullptr,
                                                 nullptr, CImageConversionOptions());
}

// Converts input into output with the options, as the scaler does.
inline KTAVResult Convert(KTAVFrameConversion& conversion, const KTAVVideoBufferPtr& input,
                          const KTAVVideoBufferPtr& output, const CImageConversionOptions& options)
{
    const CKTAVFramePtr source = conversion.MakeFrameForBuffer(input);
    const CKTAVFramePtr dest = conversion.MakeFrameForBuffer(output);
    if (!source || !dest)
        return KTAVResult(KTAVResult::ErrNullPointer);
    conversion.mOptions = options;
    const AFResult af = conversion.GetConverter()->Convert(CAbstractFramePtr(source), CAbstractFramePtr(dest),
                                                           conversion, nullptr, "engine", nullptr);
    return KTAVResultFromAFResult(static_cast<uint32_t>(af));
}

class EngineFrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(UInteropHubStorage::GetState(), 0u);
        ASSERT_EQ(UInteropStaticsStorage::GetState(), 0u);
    }
    void TearDown() override
    {
        EXPECT_EQ(UInteropHubStorage::GetState(), 0u);
        EXPECT_EQ(UInteropStaticsStorage::GetState(), 0u);
    }

    ManagerFirst mManagerFirst;
    KTAVSoftwareGPUEnvironment mGPUs{TwoGPUs()};
};

}  // namespace enginetest
