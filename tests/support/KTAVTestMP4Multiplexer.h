#pragma once

#include "engine/containers/KTAVTracksyncInterface.h"
#include "tests/support/KTAVTestUnits.h"

#include <memory>
#include <mutex>
#include <vector>

// The MP4 multiplexer filter as the pipelines see it (filter type 12): the
// track-sync interface, keeping its partners weakly, with a secondary-track
// flag the test sets.
class KTAVTestMP4Multiplexer : public KTAVTestFilter, public KTAVTracksyncInterface {
public:
    explicit KTAVTestMP4Multiplexer(const KTAVFilterCreationDescriptor& descriptor);

    void AddTracksyncPartner(const std::shared_ptr<KTAVTracksyncInterface>& partner) override;
    bool IsTracksyncFollower() const override;
    void DropBuffersBefore(const KTAVTimestamp&) override {}
    void ReservedTrackOperation(const KTAVTimestamp&, int64_t) override {}
    void StartAtTimestamp(const KTAVTimestamp&) override {}
    bool IsMultiplexerEnabled() const override { return false; }
    void SetTracksyncTaken() override {}

    void SetTracksyncFollower(bool follower);
    // The partners still alive, in the order they were handed over.
    std::vector<std::shared_ptr<KTAVTracksyncInterface>> GetPartners() const;

private:
    mutable std::mutex mMutex;
    bool mFollower = false;
    std::vector<std::weak_ptr<KTAVTracksyncInterface>> mPartners;
};
