#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <thread>
#include <vector>

#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "tests/support/frames/CTestCPUHub.h"

namespace {

struct Job {
    int32_t sourceFormat, sourceWidth, sourceHeight;
    int32_t destFormat, destWidth, destHeight;
    int32_t scaling;
};

const Job kJobs[] = {
    {k420SemiPlanarUV, 640, 360, kBGRA, 640, 360, kScalingAuto},
    {k422YUYV, 642, 362, k420SemiPlanarUV, 642, 362, kScalingAuto},
    {k420SemiPlanarUV, 1920, 1080, k422UYVY, 1280, 720, kResampleHigh},
};

CCountedPtr<CMemoryBufferFrame> MakeFrame(const CTestCPUHub& hub, int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat.mPixelFormat = format;
    traits.mWidth = width;
    traits.mHeight = height;
    traits.mPixelAspectRatio = 1;
    const CAbstractFramePtr frame = hub.GetDeviceSet()->MakeFrame(
        CAbstractFrameSpec(kFrameTypeMemoryBuffer, nullptr, traits, kFrameMapModeReadWrite, kFrameSubtypeDefault));
    return frame ? frame.DynamicCast<CMemoryBufferFrame>() : nullptr;
}

void Fill(const CMemoryBufferFrame& frame)
{
    const CImageBufferSpec& spec = frame.GetBufferSpec();
    uint32_t seed = 11;
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat); ++plane)
        for (int64_t i = 0; i < spec.GetPlaneByteSize(plane); ++i) {
            seed = seed * 1664525u + 1013904223u;
            spec.mPlanes[plane][i] = static_cast<uint8_t>(seed >> 24);
        }
}

std::vector<uint8_t> Pixels(const CMemoryBufferFrame& frame)
{
    const CImageBufferSpec& spec = frame.GetBufferSpec();
    std::vector<uint8_t> bytes;
    for (int plane = 0; plane < GetPlaneCount(spec.mFormat.mPixelFormat); ++plane)
        bytes.insert(bytes.end(), spec.mPlanes[plane], spec.mPlanes[plane] + spec.GetPlaneByteSize(plane));
    return bytes;
}

std::vector<uint8_t> RunJob(const CTestCPUHub& hub, const Job& job, AFResult* result)
{
    const CCountedPtr<CMemoryBufferFrame> source = MakeFrame(hub, job.sourceFormat, job.sourceWidth, job.sourceHeight);
    const CCountedPtr<CMemoryBufferFrame> dest = MakeFrame(hub, job.destFormat, job.destWidth, job.destHeight);
    if (!source || !dest) {
        *result = -1;
        return {};
    }
    Fill(*source);
    // Row padding is not written by a conversion: clear it for comparison.
    const CImageBufferSpec& out = dest->GetBufferSpec();
    for (int plane = 0; plane < GetPlaneCount(out.mFormat.mPixelFormat); ++plane)
        std::memset(out.mPlanes[plane], 0, static_cast<size_t>(out.GetPlaneByteSize(plane)));
    CAbstractFrameConversion conversion;
    conversion.mOptions.mScalingMode = job.scaling;
    *result = hub.GetConverter()->Convert(source, dest, conversion, nullptr, "concurrent", nullptr);
    return Pixels(*dest);
}

TEST(CPUConversionNodesConcurrency, EightThreadsThroughOneHubMatchOneThread)
{
    std::vector<std::vector<uint8_t>> expected;
    {
        const CTestCPUHubPtr reference(new CTestCPUHub(nullptr));
        for (const Job& job : kJobs) {
            AFResult hr = 0;
            expected.push_back(RunJob(*reference, job, &hr));
            ASSERT_EQ(hr, 0);
        }
    }

    // Every thread's first conversion races the others' to search and cache
    // the trees and frame stores.
    const CTestCPUHubPtr hub(new CTestCPUHub(nullptr));
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<AFResult> results(kThreads * 3, -1);
    std::vector<std::vector<uint8_t>> outputs(kThreads * 3);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int j = 0; j < 3; ++j) {
                const int which = (t + j) % 3;
                outputs[t * 3 + which] = RunJob(*hub, kJobs[which], &results[t * 3 + which]);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads * 3; ++i) {
        EXPECT_EQ(results[i], 0) << i;
        EXPECT_TRUE(outputs[i] == expected[i % 3]) << i;
    }
}

} // namespace
