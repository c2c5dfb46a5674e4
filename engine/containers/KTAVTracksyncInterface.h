#pragma once

#include "engine/core/KTAVTimestamp.h"

#include <cstdint>
#include <memory>

// How multiplexers that record one event start in step: the one GOP-cache
// multiplexer (the master) keeps the others (its followers) and, when it
// writes its first GOP, drops their older buffers and starts them at one
// time stamp.
class KTAVTracksyncInterface {
public:
    virtual ~KTAVTracksyncInterface() = default;

    // Keeps a weak reference to a follower and marks it taken.
    virtual void AddTracksyncPartner(const std::shared_ptr<KTAVTracksyncInterface>& partner) = 0;
    virtual void DropBuffersBefore(const KTAVTimestamp& time) = 0;
    // Does nothing.
    virtual void ReservedTrackOperation(const KTAVTimestamp& time, int64_t value) = 0;
    // Enables the follower from time on.
    virtual void StartAtTimestamp(const KTAVTimestamp& time) = 0;
    // True in continuous mode once initialised.
    virtual bool IsTracksyncFollower() const = 0;
    virtual bool IsMultiplexerEnabled() const = 0;
    // A master has taken this follower: from now on only the master's start
    // enables it.
    virtual void SetTracksyncTaken() = 0;
};
