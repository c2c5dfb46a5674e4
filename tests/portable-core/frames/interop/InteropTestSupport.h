#pragma once

// Helpers of the interop tests: two software GPUs, a CUDA driver path (none
// by default), counting statics hooks, a capturing logger, and checks that
// both singletons are empty before and after each test.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "portable-core/frames/interop/InteropStaticsHooks.h"
#include "portable-core/frames/interop/UInteropHub.h"
#include "portable-core/frames/interop/UInteropStatics.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"
#include "tests/portable-core/frames/metal/MetalTestSupport.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace interoptest {

inline std::atomic<int> gCudaHookCalls{0};
inline std::atomic<int> gSpanHookCalls{0};

inline void CountCudaHook()
{
    gCudaHookCalls.fetch_add(1);
}
inline void CountSpanHook()
{
    gSpanHookCalls.fetch_add(1);
}

// A path where no driver is.
inline constexpr const char* kNoDriver = "/nonexistent/pontaro/libcuda.so";

class InteropFixture : public ::testing::Test {
protected:
    explicit InteropFixture(const std::string& driver = kNoDriver) : mDriver(driver) {}

    void SetUp() override
    {
        ASSERT_EQ(UInteropStaticsStorage::GetState(), 0u);
        ASSERT_EQ(UInteropHubStorage::GetState(), 0u);
        SetCudaNodeRegistrationHook(&CountCudaHook);
        SetCoreVideoSpanModifierHook(&CountSpanHook);
        gCudaHookCalls = 0;
        gSpanHookCalls = 0;
    }
    void TearDown() override
    {
        SetCudaNodeRegistrationHook(nullptr);
        SetCoreVideoSpanModifierHook(nullptr);
        EXPECT_EQ(UInteropHubStorage::GetState(), 0u);
        EXPECT_EQ(UInteropStaticsStorage::GetState(), 0u);
    }

    CCountedPtr<CCapturingRelayLogger> mLogger{new CCapturingRelayLogger};
    CRelayLoggerPtr Logger() const { return CRelayLoggerPtr(mLogger); }

    bool Logged(int level, const std::string& text) const { return mLogger->CountLines(level, text) > 0; }
    // The first line that starts with the prefix; empty when none does.
    std::string LineStartingWith(const std::string& prefix) const
    {
        for (const CCapturingRelayLogger::Line& line : mLogger->GetLines())
            if (line.text.rfind(prefix, 0) == 0)
                return line.text;
        return {};
    }

    metaltest::ScopedMetalEnvironment mMetal;
    cudatest::ScopedDriverPath mDriver;
};

// The adapter at index i of the statics' set.
inline CCountedPtr<CAbstractAdapterID> AdapterAt(const UAbstractStaticsPtr& statics, int index)
{
    return statics && statics->GetAdapterIDSet() ? statics->GetAdapterIDSet()->GetAdapterID(index) : nullptr;
}

inline CImageTraits Traits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1.0;
    return traits;
}

}  // namespace interoptest
