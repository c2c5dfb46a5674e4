#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/units/KTAVPinQueueMode.h"
#include "engine/units/KTAVUnitPullInterface.h"

#include <cstdint>

// What the processor and the engine manager see of a source: the pull
// interface, its output pins' set-up, its type and what media it carries.
class KTAVSourceInterface : public KTAVUnitPullInterface {
public:
    ~KTAVSourceInterface() override = default;

    virtual KTAVResult CreateOutputPins(KTAVPinQueueMode mode) = 0;
    virtual int32_t GetSourceType() const = 0;
    // The usage type: 1 the main source, 2 the live-commentary audio source.
    virtual int32_t GetSourceSubType() const = 0;
    // Each concrete source answers these two.
    virtual bool HasVideo() const = 0;
    virtual bool HasAudio() const = 0;
};
