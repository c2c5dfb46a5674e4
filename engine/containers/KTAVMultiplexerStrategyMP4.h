#pragma once

#include "engine/containers/KTAVMultiplexerStrategy.h"

// Marks the sync pictures of H.264 and HEVC streams (other codecs: the
// buffer's key-frame flag) for the MP4 multiplexer's GOP cache.
class KTAVMultiplexerStrategyMP4 : public KTAVMultiplexerStrategy {
public:
    bool CheckAfterAdd(KTAVMediaBufferPtr buffer) override { return IsKeyFrame(buffer); }
    // True also for a buffer that cannot be read, so that it is not lost in
    // the middle of a GOP unnoticed.
    static bool IsKeyFrame(const KTAVMediaBufferPtr& buffer);
};
