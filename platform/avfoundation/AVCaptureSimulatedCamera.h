#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A simulated camera at work: while started, a thread of its own delivers a
// test pattern of the given size at the given rate from the video device to
// every running session that captures it (in the pixel format each video
// output asks for), and, when a microphone device is named, 48 kHz stereo
// float sound of a sine tone of the same span from that device.
class AVCaptureSimulatedCamera {
public:
    struct Settings {
        std::string videoDeviceID;
        int32_t width = 1920;
        int32_t height = 1080;
        double framesPerSecond = 30.0;
        // Empty: no sound.
        std::string microphoneDeviceID;
        double toneHz = 1000.0;
        float toneAmplitude = 0.5f;
    };

    explicit AVCaptureSimulatedCamera(Settings settings);
    // Stops.
    ~AVCaptureSimulatedCamera();
    AVCaptureSimulatedCamera(const AVCaptureSimulatedCamera&) = delete;
    AVCaptureSimulatedCamera& operator=(const AVCaptureSimulatedCamera&) = delete;

    void Start();
    // Joins the thread; called with no lock of the camera held.
    void Stop();
    // Frames delivered so far (to any number of sessions).
    int64_t GetFrameCount() const { return mFrames.load(); }

private:
    void Run();
    void DeliverFrame(int64_t frame);
    void DeliverSound();

    const Settings mSettings;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    std::thread mThread;
    std::atomic<int64_t> mFrames{0};
    double mPhase = 0.0;
};
