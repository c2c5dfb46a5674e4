#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "tests/support/frames/CTestCPUHub.h"

namespace {

// Counts the allocations of the thread that asks, while it asks.
thread_local bool tCounting = false;
std::atomic<int> gAllocations{0};

} // namespace

// The replacements stay out of line: inlined, the compiler would pair a
// caller's new with the free inside delete.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// The engine allocates with new (std::nothrow) too; replaced here as well, so
// that every form of new is counted and pairs with the deletes below.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

[[gnu::noinline]] void* operator new[](std::size_t size)
{
    return operator new(size);
}

[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

[[gnu::noinline]] void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace {

CAbstractFramePtr MakeFrame(const CTestCPUHub& hub, int32_t format)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = 320;
    traits.mHeight = 180;
    traits.mPixelAspectRatio = 1;
    return hub.GetDeviceSet()->MakeFrame(
        CAbstractFrameSpec(kFrameTypeMemoryBuffer, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault));
}

TEST(FrameConverterAllocation, SteadyStateConvertAllocatesNothing)
{
    const CTestCPUHubPtr hub(new CTestCPUHub(nullptr));
    const CAbstractFramePtr source = MakeFrame(*hub, k420SemiPlanarUV);
    const CAbstractFramePtr dest = MakeFrame(*hub, kBGRA);
    ASSERT_TRUE(source && dest);
    const CAbstractFrameConversion open;
    // The first conversion searches and caches the tree.
    ASSERT_EQ(hub->GetConverter()->Convert(source, dest, open, nullptr, nullptr, nullptr), 0);

    gAllocations = 0;
    tCounting = true;
    const AFResult hr = hub->GetConverter()->Convert(source, dest, open, nullptr, nullptr, nullptr);
    tCounting = false;
    EXPECT_EQ(hr, 0);
    EXPECT_EQ(gAllocations.load(), 0);
}

} // namespace
