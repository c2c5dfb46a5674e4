#pragma once

#include "engine/buffers/KTAVMediaBuffer.h"

#include <cstdint>
#include <memory>

// A media buffer for tests: a serial number, a time stamp, a duration and,
// when asked, RAM storage of a given size (from the manager's RAM pool,
// which is made on first use).
class KTAVTestMediaBuffer : public KTAVMediaBuffer {
public:
    static std::shared_ptr<KTAVTestMediaBuffer> Make(int64_t serial, int64_t timestampUs = 0,
                                                     int64_t durationUs = 0, int64_t bytes = 0,
                                                     KTAVMediaType type = KTAVMediaTypeVideo);

    KTAVMediaType GetMediaType() const override { return mType; }
    int64_t GetSerial() const { return mSerial; }

    // The serial of a buffer made here; -1 for any other buffer.
    static int64_t SerialOf(const KTAVMediaBufferPtr& buffer);

private:
    KTAVTestMediaBuffer(int64_t serial, KTAVMediaType type);

    const int64_t mSerial;
    const KTAVMediaType mType;
};
