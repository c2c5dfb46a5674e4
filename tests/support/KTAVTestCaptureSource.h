#pragma once

#include "tests/support/KTAVTestSourceUnits.h"

#include <mutex>
#include <string>

// A capture source as the pipelines see it: it readies itself as concrete
// sources do (the base's CreateOutputPins, then Paused), carries the media
// it is made with, and has a "Device Path" and a "Device Max Frame Rate",
// recording every set by name.
class KTAVTestCaptureSource : public KTAVPropertyRecorder<KTAVTestUnitBase<KTAVSource>> {
public:
    KTAVTestCaptureSource(const KTAVSourceCreationDescriptor& descriptor, bool hasVideo, bool hasAudio,
                          const std::string& devicePath = std::string());

    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    bool HasVideo() const override { return mHasVideo; }
    bool HasAudio() const override { return mHasAudio; }
    // 1920 x 1080 at 60 fps when it carries video.
    double GetVideoFramerate() const override { return mHasVideo ? 60.0 : 0.0; }
    KTCSizeInteger GetVideoSize() const override { return mHasVideo ? KTCSizeInteger{1920, 1080} : KTCSizeInteger{}; }

    void SetDevicePath(const std::string& path);
    std::string GetDevicePath() const;
    void SetDeviceMaxFrameRate(double rate);
    double GetDeviceMaxFrameRate() const;
    // Later CreateOutputPins calls answer this failure and make nothing.
    void SetCreatePinsResult(KTAVResult result) { mCreatePinsResult = result; }

    // A registration of the source type for the life of the returned object,
    // making sources of these media.
    static KTAVScopedUnitType Register(int32_t sourceType, bool hasVideo, bool hasAudio,
                                       const std::string& devicePath = std::string());

    static const KVCMap* GetPropertyList();

private:
    const bool mHasVideo;
    const bool mHasAudio;
    mutable std::mutex mMutex;
    std::string mDevicePath;
    double mDeviceMaxFrameRate = 0.0;
    KTAVResult mCreatePinsResult{KTAVResult::Ok};
};
