#include "platform/avfoundation/AVCaptureSimulatedCamera.h"

#include "platform/avfoundation/AVCaptureSessionSimulation.h"
#include "platform/corevideo/CVPixelBuffer.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kSampleRate = 48000.0;
constexpr uint32_t kChannels = 2;
constexpr double kTwoPi = 6.283185307179586;

// Bars that move by one step per frame, so consecutive pictures differ.
void FillPattern(CVPixelBufferRef buffer, int64_t frame)
{
    CVPixelBufferLockBaseAddress(buffer, 0);
    const size_t planes = CVPixelBufferIsPlanar(buffer) ? CVPixelBufferGetPlaneCount(buffer) : 1;
    for (size_t plane = 0; plane < planes; ++plane) {
        auto* base = static_cast<uint8_t*>(CVPixelBufferIsPlanar(buffer) ? CVPixelBufferGetBaseAddressOfPlane(buffer, plane)
                                                                         : CVPixelBufferGetBaseAddress(buffer));
        const size_t stride = CVPixelBufferIsPlanar(buffer) ? CVPixelBufferGetBytesPerRowOfPlane(buffer, plane)
                                                            : CVPixelBufferGetBytesPerRow(buffer);
        const size_t rows = CVPixelBufferIsPlanar(buffer) ? CVPixelBufferGetHeightOfPlane(buffer, plane)
                                                          : CVPixelBufferGetHeight(buffer);
        if (base == nullptr)
            continue;
        for (size_t row = 0; row < rows; ++row) {
            const uint8_t value = plane == 0 ? static_cast<uint8_t>(16 + ((row / 64 + frame) % 8) * 28) : 128;
            std::memset(base + row * stride, value, stride);
        }
    }
    CVPixelBufferUnlockBaseAddress(buffer, 0);
}

} // namespace

AVCaptureSimulatedCamera::AVCaptureSimulatedCamera(Settings settings) : mSettings(std::move(settings)) {}

AVCaptureSimulatedCamera::~AVCaptureSimulatedCamera()
{
    Stop();
}

void AVCaptureSimulatedCamera::Start()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mThread.joinable() || !(mSettings.framesPerSecond > 0))
        return;
    mStopping = false;
    mThread = std::thread([this] { Run(); });
}

void AVCaptureSimulatedCamera::Stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
        thread = std::move(mThread);
    }
    mWake.notify_all();
    if (thread.joinable())
        thread.join();
}

void AVCaptureSimulatedCamera::Run()
{
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / mSettings.framesPerSecond));
    auto due = std::chrono::steady_clock::now();
    for (int64_t frame = 0;; ++frame) {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            if (mWake.wait_until(lock, due, [this] { return mStopping; }))
                return;
        }
        DeliverFrame(frame);
        if (!mSettings.microphoneDeviceID.empty())
            DeliverSound();
        mFrames.fetch_add(1);
        due += period;
    }
}

void AVCaptureSimulatedCamera::DeliverFrame(int64_t frame)
{
    AVCaptureSessionSimulation::GetInstance().DeliverVideo(
        mSettings.videoDeviceID, [this, frame](OSType pixelFormat) -> CVPixelBufferRef {
            CVPixelBufferRef buffer = nullptr;
            if (CVPixelBufferCreate(kCFAllocatorDefault, static_cast<size_t>(mSettings.width),
                                    static_cast<size_t>(mSettings.height), pixelFormat, nullptr,
                                    &buffer) != kCVReturnSuccess)
                return nullptr;
            FillPattern(buffer, frame);
            return buffer;
        });
}

void AVCaptureSimulatedCamera::DeliverSound()
{
    const auto frames = static_cast<size_t>(std::lround(kSampleRate / mSettings.framesPerSecond));
    std::vector<float> samples(frames * kChannels);
    const double step = kTwoPi * mSettings.toneHz / kSampleRate;
    for (size_t index = 0; index < frames; ++index) {
        const auto value = static_cast<float>(mSettings.toneAmplitude * std::sin(mPhase));
        samples[index * kChannels] = value;
        samples[index * kChannels + 1] = value;
        mPhase = std::fmod(mPhase + step, kTwoPi);
    }
    const AudioStreamBasicDescription description{kSampleRate,
                                                  kAudioFormatLinearPCM,
                                                  kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
                                                  kChannels * sizeof(float),
                                                  1,
                                                  kChannels * sizeof(float),
                                                  kChannels,
                                                  32,
                                                  0};
    AVCaptureSessionSimulation::GetInstance().DeliverAudio(mSettings.microphoneDeviceID, description, samples.data(),
                                                           samples.size() * sizeof(float));
}
