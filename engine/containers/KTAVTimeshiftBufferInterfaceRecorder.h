#pragma once

#include "engine/containers/KTAVTimeshiftBufferInterface.h"

// The writer's side of the timeshift buffer: the file being written can be
// read back, and the reader tells the writer where it still reads.
class KTAVTimeshiftBufferInterfaceRecorder : public KTAVTimeshiftBufferInterface {
public:
    // The earliest chunk the reader still needs, by time.
    virtual KTAVResult SetReadPosition(const KTAVTimestamp& time) = 0;

protected:
    ~KTAVTimeshiftBufferInterfaceRecorder() = default;
};
