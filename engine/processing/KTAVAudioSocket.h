#pragma once

#include "engine/core/KTAVLogThrottle.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

#include <memory>

class KTAVAudioFormat;
class KTAVUnit;

// The bottom of the audio converter's sound-socket chain: every read pulls
// one engine audio buffer of exactly the requested frames from input pin 0
// of the owning unit, copies its samples and tags the read's first frame
// with the buffer's time stamp (a PTS tag), so the converter can stamp its
// output with the time of the input it starts with. A failed pull reads as
// silence with an empty stamp (PTS -1), after a 10 ms pause that keeps a
// caller pulling in a loop from spinning. The socket has no lock: the
// converter reads its chain under its own mutex.
class KTAVAudioSocket : public CSoundPullSocket {
public:
    // The owner is held weakly, so the socket never keeps it alive.
    KTAVAudioSocket(const CSoundTraits& traits, const std::weak_ptr<KTAVUnit>& owner);
    ~KTAVAudioSocket() override;

    // The pause after a failed pull.
    static constexpr int kFailedPullPauseUs = 10000;

    // Stream position, in frames, of the next read's tag.
    Int64 GetPosition() const { return mPosition; }

protected:
    CDataTraits::FrameCount DoRead(const CSocketReadRequest& request) override;
    // Undetermined: the stream has no fixed length.
    CDataTraits::FrameCount DoGetFrameCount() const override;

private:
    // Whether a pulled buffer holds samples in this socket's format.
    bool MatchesTraits(const KTAVAudioFormat& format) const;

    Int64 mPosition = 0;
    std::weak_ptr<KTAVUnit> mOwner;
    KTAVLogThrottle mPullFailedThrottle;
};
