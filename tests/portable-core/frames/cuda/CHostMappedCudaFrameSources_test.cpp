/*
 * Wraps frames from two real sources, Core Video and plain memory, as CUDA frames and checks which
 * host bytes become registered. Each test makes a source, constructs the CUDA frame over it, and
 * hands the frame with its mapped host planes to one shared check. That check compares the
 * registered range with the planes' total size and probes the addresses at both ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "portable-core/frames/cuda/CHostMappedCudaFrame.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "tests/portable-core/frames/corevideo/CoreVideoTestSupport.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"

namespace {

using namespace cudatest;

using CHostMappedCudaFrameSources = CudaFixture;

// The registered range covers the mapped planes' bytes, no more, and the
// device addresses keep the host layout.
void ExpectRegisteredExactly(CudaSim& sim, CHostMappedCudaFrame& frame, const CImageBufferSpec& mapped)
{
    size_t total = 0;
    // Also yields the byte size from the first plane's start to the end of the last; the checks
    // below rest on it, so a failure leaves this function.
    ASSERT_TRUE(CImageBufferSpec::IsContiguous(mapped, &total, 32));
    ASSERT_EQ(frame.GetSegmentCount(), 1);
    EXPECT_EQ(static_cast<size_t>(frame.GetSegmentSize(0)), total);
    const auto first = reinterpret_cast<CUdeviceptr>(mapped.mPlanes[0]);
    // Four probes pin both ends: with a total of 100, bytes 0 and 99 belong to device 0, while
    // bytes 100 and -1 belong to no device.
    EXPECT_EQ(sim.ownerDevice(first), 0);
    EXPECT_EQ(sim.ownerDevice(first + total - 1), 0);
    EXPECT_EQ(sim.ownerDevice(first + total), -1);
    EXPECT_EQ(sim.ownerDevice(first - 1), -1);
    const CImageBufferSpec& device = frame.GetOnDeviceSpec().mBufferSpec;
    const int planes = GetPlaneCount(mapped.mFormat.mPixelFormat);
    for (int plane = 1; plane < planes; ++plane)
        EXPECT_EQ(device.mPlanes[plane] - device.mPlanes[0], mapped.mPlanes[plane] - mapped.mPlanes[0]);
}

TEST_F(CHostMappedCudaFrameSources, CoreVideoFrameRegistersItsMappedPlanes)
{
    CCudaFrameDevicePtr cuda = MakeDevice(0);
    CCoreVideoFrameDevicePtr coreVideo = corevideotest::MakeDevice();
    const CAbstractFrameSpec spec(kFrameTypeCoreVideo, nullptr, corevideotest::MakeTraits(12, 1920, 1080),
                                  kFrameMapModeAny, kFrameSubtypeDefault);
    CAbstractFramePtr source = coreVideo->MakeFrame(spec);
    ASSERT_TRUE(source);
    CHostMappedCudaFramePtr frame(new CHostMappedCudaFrame(cuda, source, kFrameMapModeRead, 0));
    ExpectRegisteredExactly(mSim, *frame, frame->GetAliasingParentBuffer());
    // The wrapper reports the adapter of its source, not that of the CUDA device.
    EXPECT_EQ(frame->GetSpec().GetAdapterID().get(), source->GetSpec().GetAdapterID().get());
    frame.reset();
    EXPECT_EQ(mSim.Counters().registeredRanges, 0);
}

TEST_F(CHostMappedCudaFrameSources, MemoryFrameRegistersItsMappedPlanes)
{
    CCudaFrameDevicePtr cuda = MakeDevice(0);
    CImageBufferSpec buffer;
    static_cast<CImageTraits&>(buffer) = corevideotest::MakeTraits(1, 640, 360);
    // The 64 spare bytes, with the planes starting 32 in, leave memory on both sides that belongs
    // to the vector but not to the picture and must stay unregistered. The vector is declared
    // before the frames, so it outlives them.
    std::vector<uint8_t> bytes(buffer.GetAdjacentAllocationSize(4) + 64);
    ASSERT_TRUE(CImageBufferSpec::AssignAdjacentPlanes(buffer, bytes.data() + 32, 4));
    const CMemoryBufferDevicePtr memory(new CMemoryBufferDevice(nullptr, nullptr));
    CAbstractFramePtr source(new CMemoryBufferFrame(buffer, memory, kFrameMapModeReadWrite));
    CHostMappedCudaFramePtr frame(new CHostMappedCudaFrame(cuda, source, kFrameMapModeReadWrite, 0));
    ExpectRegisteredExactly(mSim, *frame, frame->GetAliasingParentBuffer());
    // The frame exposes the caller's own memory, not a copy.
    EXPECT_EQ(frame->GetAliasingParentBuffer().mPlanes[0], bytes.data() + 32);
}

}  // namespace
