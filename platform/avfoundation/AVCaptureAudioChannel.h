#pragma once

#include "platform/objc/NSObject.h"

#include <atomic>
#include <memory>

// One audio channel of a connection, with its volume (1.0 at first).
class AVCaptureAudioChannel : public NSObject {
public:
    float volume() const { return mVolume.load(); }
    void setVolume(float volume) { mVolume.store(volume); }

private:
    std::atomic<float> mVolume{1.0f};
};

using AVCaptureAudioChannelPtr = std::shared_ptr<AVCaptureAudioChannel>;
