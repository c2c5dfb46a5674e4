// One 1080p60 NV12 camera sample from the capture delegate to output pin 0
// of the AVFoundation capture source (wrapping the pixel buffer, no copy),
// beside a memcpy of the same frame's bytes.

#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/devices/KTAVSourceVideoCaptureAVFoundation.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/testing/AVFoundationCaptureTesting.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"
#include "tests/support/KTAVSoftwareGPUEnvironment.h"
#include "tests/support/KTAVTestPipeline.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchPeers.h"

namespace {

// Measures how long the capture source takes to handle one sample, using a simulated camera and a
// software GPU in place of hardware. The set-up goes in order: register the units, reset the
// simulated platform and add the device, give the pipeline its GPU, then attach the source, create
// its pins and start it. The loop hands the same sample to the delegate entry point again and
// again, and the results gather in the queue of pin 0. The memcpy benchmark gives the yardstick,
// with one frame per iteration on both sides.
constexpr size_t kWidth = 1920;
constexpr size_t kHeight = 1080;

void BM_CaptureSampleToPin(benchmark::State& state)
{
    KTAVRegisterEngineUnits();
    AVFoundationTestingReset();
    AVFoundationTestingResetCapture();
    AVFoundationTestingAddDevice({"cam", "Camera", {AVMediaTypeMuxed}, {}, 60.0, 1920, 1080});
    KTAVSoftwareGPUEnvironment environment;
    auto pipeline = std::make_shared<KTAVTestPipeline>();
    KTAVManager::GetInstance()->RegisterUnit(pipeline);
    pipeline->SetGPU(std::static_pointer_cast<KTAVGPUInterface>(environment.GetGPU(0)));
    auto source = std::make_shared<KTAVSourceVideoCaptureAVFoundation>(KTAVSourceCreationDescriptor{});
    source->SetDevicePath("cam");
    source->SetOwner(pipeline->GetSelfUnit());
    const KTAVResult pins = source->CreateOutputPins(KTAVPinQueueModePull);
    source->SetUnitState(KTAVUnitStateRunning);
    // Checks for a running session as well as the pin result, because the connection lookup below
    // takes element 0 of that list.
    if (!pins.Succeeded() || AVFoundationTestingCapture().RunningSessions().empty()) {
        state.SkipWithError(("the capture source did not start: " + std::to_string(pins.GetCode()) + " " + std::to_string(source->GetDeviceError())).c_str());
        return;
    }
    std::shared_ptr<AVCaptureConnection> connection;
    // The device is muxed, so the connection is chosen by media type and not by position.
    for (const auto& candidate : AVFoundationTestingCapture().RunningSessions().at(0)->connections()) {
        if (candidate->carries(AVMediaTypeVideo))
            connection = candidate;
    }
    CVPixelBufferRef pixels = nullptr;
    CVPixelBufferCreate(nullptr, kWidth, kHeight, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, nullptr, &pixels);
    CMSampleBufferRef sample = CMSampleBufferCreateForImageBuffer(pixels);
    std::shared_ptr<KTAVQueueInterface> queue = source->GetOutputPin(0)->GetQueue();
    int64_t handled = 0;
    for (auto _ : state) {
        source->DispatchSampleBuffer(sample, connection);
        // Empties the queue after samples 8, 16 and so on with the timer stopped, so no more than
        // eight from this loop wait there and the flush is not measured.
        if (++handled % 8 == 0) {
            state.PauseTiming();
            queue->Flush();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    // Drops the up to seven samples left since the last flush before the source shuts down; the
    // sample and pixel buffer created here are released after that.
    queue->Flush();
    source->Deinit();
    CFRelease(sample);
    CVPixelBufferRelease(pixels);
    KTAVManager::GetInstance()->ReleaseUnit(pipeline);
    AVFoundationTestingReset();
    AVFoundationTestingResetCapture();
}
BENCHMARK(BM_CaptureSampleToPin);

void BM_MemcpyNV12Frame(benchmark::State& state)
{
    // A full-size luma plane plus half as much interleaved chroma, without row padding: 2073600 +
    // 1036800 = 3110400 bytes.
    const size_t bytes = kWidth * kHeight * 3 / 2;
    std::vector<uint8_t> from(bytes, 0x40);
    std::vector<uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        // Together with the clobber, this makes the copied bytes count as used, so the compiler
        // cannot drop the memcpy.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemcpyNV12Frame);

PONTARO_BENCH_PEER("1080p60 NV12 capture sample, delegate to output pin, vs memcpy of the frame",
                   "BM_CaptureSampleToPin", "BM_MemcpyNV12Frame");

} // namespace
