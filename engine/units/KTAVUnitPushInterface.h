#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVResult.h"

// How the processor hands finished video frames and audio blocks to a sink.
class KTAVUnitPushInterface {
public:
    virtual ~KTAVUnitPushInterface() = default;

    virtual bool AcceptsVideo() = 0;
    virtual bool AcceptsAudio() = 0;
    virtual KTAVResult PushVideoBuffer(KTAVMediaBufferPtr buffer) = 0;
    virtual KTAVResult PushAudioBuffer(KTAVMediaBufferPtr buffer) = 0;
};
