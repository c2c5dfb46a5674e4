#pragma once

#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVSourceCreationDescriptor.h"
#include "platform/coremedia/CMSampleBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

class AVCaptureConnection;
class KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate;

// The source unit (source type 10) for a camera or capture device the
// platform's capture framework offers: one capture session for the device's
// video (and its sound when it has any), a second one for a companion audio
// device otherwise. Each picture becomes a GPU video buffer that holds the
// camera's pixel buffer itself (no copy) on pin 0; each run of sound an
// interleaved float RAM buffer on pin 1, after the level meter. Both are
// stamped with the engine clock at arrival. The result of the last capture
// set-up is published as "Device Error" (0 after a good one).
class KTAVSourceVideoCaptureAVFoundation : public KTAVSource {
public:
    static constexpr int32_t kSourceType = 10;

    // A null map selects the unit's own. Chooses the device of the engine's
    // primary source path.
    explicit KTAVSourceVideoCaptureAVFoundation(KTAVSourceCreationDescriptor descriptor,
                                                const KVCMap* properties = nullptr);
    // Deinitialises a unit that is still initialised (reported).
    ~KTAVSourceVideoCaptureAVFoundation() override;

    // Stops the captures under the mutex, waits for their queue to drain
    // (outside it), then the source's Deinit; samples after that are dropped.
    void Deinit() override;
    // Paused stops the captures; Running sets them up afresh and starts them
    // unless the unit already runs. Answers Ok whatever the set-up gave.
    KTAVResult SetUnitState(KTAVUnitState state) override;
    // Pins, the pipeline's GPU and the level meter; then Paused.
    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    double GetVideoFramerate() const override;
    KTCSizeInteger GetVideoSize() const override;
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return true; }

    // Chooses the capture device whose unique ID is path; an empty path
    // releases it, a path of no device keeps the earlier one.
    void SetDevicePath(const std::string& path);
    std::string GetDevicePath() const;
    // Always 0; writes are ignored.
    void SetDeviceIndex(int64_t index);
    int64_t GetDeviceIndex() const;
    // The result code of the last capture set-up; 0 before and after a good one.
    int64_t GetDeviceError() const;

    // The delegate's callback: routes the sample by the connection's output.
    void DispatchSampleBuffer(const CMSampleBufferRef& sample, const std::shared_ptr<AVCaptureConnection>& connection);

    // The source's properties plus the unit's five.
    static const KVCMap* GetPropertyList();

    struct Impl;

private:
    KTAVResult SetUpCaptureSession(const std::shared_ptr<KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate>& delegate);
    void OnVideoSampleBuffer(const CMSampleBufferRef& sample);
    void OnAudioSampleBuffer(const CMSampleBufferRef& sample);
    void StopCaptures();
    void PostDeviceError(int64_t code);

    std::unique_ptr<Impl> mImpl;
};
