#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVTimestamp.h"

// What the manager asks of the timeshift's MP4 writer when a recording is
// started from the timeshift buffer: the buffer position at which the
// recording begins, and where on its time axis the capture stands. The writer, which lives above the manager, implements it.
class KTAVRecordingStartInterface {
public:
    virtual KTAVResult SetRecordingStart(const KTAVTimestamp& position) = 0;
    // The capture's position at the engine time on the buffer's time axis,
    // invalid while the buffer holds nothing.
    virtual KTAVTimestamp GetLivePosition(const KTAVTimestamp& now) const = 0;

protected:
    ~KTAVRecordingStartInterface() = default;
};
