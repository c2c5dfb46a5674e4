#pragma once

#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVTimestamp.h"

#include <cstdint>
#include <memory>

class KTAVAudioBuffer;
class KTAVVideoBuffer;

// How the processor's clocks drain a unit that delivers on request (sources,
// the audio converter, the mixers): first a request that drops what is too
// old for a due time, then a pull of what is due. A pin index of -1 selects
// the unit's default pin for video or audio.
class KTAVUnitPullInterface {
public:
    virtual ~KTAVUnitPullInterface() = default;

    virtual KTAVResult RequestVideoFrame(const KTAVTimestamp& time, int pinIndex) = 0;
    virtual KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                                      int pinIndex) = 0;
    virtual KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) = 0;
    virtual KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                       const KTAVDuration& duration, int pinIndex) = 0;
    virtual KTAVResult PullAudioFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                                      int64_t frameCount, int pinIndex) = 0;
};
