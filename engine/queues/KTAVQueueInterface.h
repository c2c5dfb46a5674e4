#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVTimestamp.h"

#include <cstdint>
#include <memory>

class KTAVAudioBuffer;
class KTAVVideoBuffer;
class KTAVMediaBufferDelegate;
class KTAVQueueStrategyInterface;
struct KTAVQueueStatistics;

using KTAVAudioBufferPtr = std::shared_ptr<KTAVAudioBuffer>;
using KTAVVideoBufferPtr = std::shared_ptr<KTAVVideoBuffer>;

// The queue behind a unit pin: the producing unit adds buffers, and the queue
// either hands each on at once, hands it on from a worker thread of its own,
// or keeps it until a consumer pulls it by time stamp. Every operation may be
// called from any thread; results report failures, nothing throws.
//
// A pin drives its queue as: construct, (SetMaxBufferCount or SetBufferSize),
// the implementation's own Start, then adds, pulls and drops; at release
// Abort, so that no writer stays blocked, and then Stop. A stopped queue may
// be started again.
class KTAVQueueInterface {
public:
    virtual ~KTAVQueueInterface() = default;

    // Ends the queue's working life: no worker runs and nothing stays queued.
    virtual void Stop() = 0;
    // Makes writers that wait for room give up.
    virtual void Abort() = 0;
    virtual void Flush() = 0;

    virtual void SetMaxBufferCount(int count) = 0;
    virtual int GetMaxBufferCount() = 0;
    virtual int GetBufferCount() = 0;
    virtual void SetBufferSize(int bytes) = 0;
    virtual int GetBufferSize() = 0;
    // The leading buffers whose time stamp is not later than time: how many,
    // and how long together.
    virtual int GetBufferCountUntil(const KTAVTimestamp& time) = 0;
    virtual KTAVDuration GetDurationUntil(const KTAVTimestamp& time) = 0;

    virtual KTAVResult AddBuffer(KTAVMediaBufferPtr buffer) = 0;
    virtual KTAVResult PullBuffer(const KTAVTimestamp& time, KTAVMediaBufferPtr* out, bool remove) = 0;
    virtual KTAVResult PullVideoBuffer(const KTAVTimestamp& time, KTAVVideoBufferPtr* out) = 0;
    virtual KTAVResult PullAudioBufferForDuration(const KTAVTimestamp& time, KTAVAudioBufferPtr* out,
                                                  const KTAVDuration& duration) = 0;
    virtual KTAVResult PullAudioBuffer(const KTAVTimestamp& time, KTAVAudioBufferPtr* out,
                                       int64_t sampleCount) = 0;
    // Discards what lies before time, so that the next pull starts there.
    virtual KTAVResult DropBuffersBefore(const KTAVTimestamp& time) = 0;
    // Offered by neither queue: ErrNotImplemented.
    virtual KTAVResult ReservedOperation(const KTAVTimestamp& time, int64_t value) = 0;
    // The record belongs to the pin; no queue writes into it.
    virtual KTAVResult GetStatistics(KTAVQueueStatistics* statistics) = 0;

    // Both are held weakly.
    virtual void SetDelegate(std::shared_ptr<KTAVMediaBufferDelegate> delegate) = 0;
    virtual void SetQueueStrategy(std::shared_ptr<KTAVQueueStrategyInterface> strategy) = 0;
    virtual void SetVerboseLogging(bool verbose) = 0;
    virtual void SetPreserveBuffer(bool preserve) = 0;
};
