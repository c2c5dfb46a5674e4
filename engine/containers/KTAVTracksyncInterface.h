#pragma once

#include <memory>

// What an MP4 multiplexer offers to line up the tracks of several
// multiplexers that record one event: the primary multiplexer keeps its
// partners, the secondaries mark themselves as such. Only the two operations
// the pipelines use are declared.
class KTAVTracksyncInterface {
public:
    virtual ~KTAVTracksyncInterface() = default;

    // Keeps a weak reference to another multiplexer as a track-sync partner.
    virtual void AddTracksyncPartner(const std::shared_ptr<KTAVTracksyncInterface>& partner) = 0;
    // The secondary-track flag: false until the strategy setting makes the
    // multiplexer a secondary (every strategy mode but 1).
    virtual bool IsTracksyncFollower() const = 0;
};
