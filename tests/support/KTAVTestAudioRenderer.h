#pragma once

#include "tests/support/KTAVTestSourceUnits.h"

#include <atomic>

// The AudioUnit audio renderer as the pipelines see it (sink type 5): its
// "Audio Mute", with observers.
class KTAVTestAudioRenderer : public KTAVPropertyRecorder<KTAVTestSink> {
public:
    explicit KTAVTestAudioRenderer(const KTAVSinkCreationDescriptor& descriptor);

    void SetAudioMute(bool mute) { mAudioMute = mute; }
    bool GetAudioMute() const { return mAudioMute; }

    static const KVCMap* GetPropertyList();

private:
    std::atomic<bool> mAudioMute{false};
};
