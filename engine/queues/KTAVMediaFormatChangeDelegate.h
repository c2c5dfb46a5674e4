#pragma once

#include "engine/queues/KTAVMediaBufferDelegate.h"

// The receiver a ring-buffer queue tells of every new format of the audio
// written into it: the first buffer and each one whose format differs from
// the one before. The queue calls it under its own lock on the writer's
// thread, so an implementation must not wait for anything that reads the
// queue.
class KTAVMediaFormatChangeDelegate : public KTAVMediaBufferDelegate {
public:
    ~KTAVMediaFormatChangeDelegate() override = default;

    virtual KTAVResult OnMediaFormatChanged(const KTAVMediaBufferPtr& buffer) = 0;

    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& /*sender*/, const KTAVMediaBufferPtr& buffer) override
    {
        return OnMediaFormatChanged(buffer);
    }
};
