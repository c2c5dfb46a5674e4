/*
 * Answers sound reads by pulling from input pin 0 of the owning unit and copying the result into
 * the caller's buffer. DoRead first settles the cases that need no pull, then pulls, checks the
 * buffer's format against the socket's traits and delivers samples or silence. Once it has reached
 * the pull, a read reports the full number of frames requested, so the reader sees a continuous
 * stream even when the input is dry. mPosition carries the running frame position from one read to
 * the next, and the time stamps are attached at it.
 */
#include "engine/processing/KTAVAudioSocket.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/units/KTAVUnit.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "portable-core/sockets/CBitstreamTagPTS.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Tags the frame at position with an engine time stamp (PTS -1: none).
void AppendStamp(const CSocketReadRequest& request, Int64 position, int64_t pts)
{
    // Without a side-band list the caller takes no stamps, and the read goes on without them.
    if (request.mSidebandList == nullptr)
        return;
    CSidebandEntry entry;
    entry.mTag = CCountedPtr<CBitstreamTag>(new CBitstreamTagPTS(pts));
    entry.mPosition = position;
    entry.mBand = 0;
    request.mSidebandList->Append(entry);
}

} // namespace

KTAVAudioSocket::KTAVAudioSocket(const CSoundTraits& traits, const std::weak_ptr<KTAVUnit>& owner)
    : CSoundPullSocket(traits), mOwner(owner), mPullFailedThrottle(KTAVDuration::OneMinute(), 1)
{
}

KTAVAudioSocket::~KTAVAudioSocket() = default;

CDataTraits::FrameCount KTAVAudioSocket::DoGetFrameCount() const
{
    return kSequential;
}

bool KTAVAudioSocket::MatchesTraits(const KTAVAudioFormat& format) const
{
    // The engine's sample type is translated to the traits' type ID before comparing: a float
    // stereo buffer at 48000 Hz matches only traits with ID 6, two channels and that rate.
    const int id = format.GetSampleType() == KTAVAudioSampleTypeFloat   ? 6
                   : format.GetSampleType() == KTAVAudioSampleTypeInt16 ? 2
                                                                        : 0;
    return id == GetSampleType().GetID() && static_cast<int>(format.GetChannelCount()) == GetChannelCount() &&
           static_cast<int>(format.GetSampleRate()) == GetSampleRate();
}

CDataTraits::FrameCount KTAVAudioSocket::DoRead(const CSocketReadRequest& request)
{
    if (mFrameSize < 1) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    const Int64 requested = request.mRequested;
    // An empty request ends without an error, and neither the pin nor the position is touched.
    if (requested < 1) {
        request.SetResult(0, 0, false);
        return request.Finish();
    }
    // The strong pointer is held to the end of the read, so the unit cannot be destroyed during
    // the pull or the pause.
    const std::shared_ptr<KTAVUnit> owner = mOwner.lock();
    if (!owner) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    // An explicit position restarts the count there; a sequential read carries on where the last
    // one ended.
    if (request.mPosition != kSequential)
        mPosition = request.mPosition;

    auto* destination = static_cast<uint8_t*>(request.mBuffer.mData);
    const int64_t wantedBytes = static_cast<int64_t>(mFrameSize) * requested;

    KTAVAudioBufferPtr pulled;
    // Starts as a failure, so a unit without an input pin 0 takes the silence path below.
    KTAVResult result = KTAVResult::ErrInvalidState;
    if (const auto pin = owner->GetInputPin(0))
        result = pin->PullAudioBuffer(KTAVTimestamp(0), &pulled, requested);
    // A buffer of another format (the input changed after this chain was
    // built) is not read as this one.
    if (result.Succeeded()) {
        // A pull that succeeds without a buffer has no format and becomes ErrInvalidFormat, so the
        // copying branch can rely on pulled being set.
        const auto format = pulled ? pulled->GetAudioFormat() : nullptr;
        if (!format || !MatchesTraits(*format))
            result = KTAVResult::ErrInvalidFormat;
    }

    Int64 delivered = 0;
    if (!result.Succeeded()) {
        AppendStamp(request, mPosition, -1);
        mPullFailedThrottle.Print(__func__, "PullAudioBuffer failed <%s>", owner->GetOwnerName().c_str());
        if (destination != nullptr)
            std::memset(destination, 0, static_cast<size_t>(wantedBytes));
        // A caller that pulls in a loop does not spin on a dry ring.
        std::this_thread::sleep_for(std::chrono::microseconds(kFailedPullPauseUs));
        delivered = requested;
    } else {
        std::shared_ptr<KTAVBufferRAM> storage;
        KTAVResult locked = KTAVResult::Ok;
        KTAVMediaBufferReadLock lock(pulled, &storage, &locked);
        // Stays 0 when the storage cannot be locked, and the whole request is then filled with
        // silence. With 3840 bytes wanted and 3000 stored, 3000 are copied and the last 840
        // zeroed.
        int64_t copied = 0;
        if (lock.IsLocked() && locked.Succeeded() && storage && storage->GetData() != nullptr) {
            // Never more than the pulled storage holds.
            copied = std::clamp<int64_t>(storage->GetSize(), 0, wantedBytes);
            if (destination != nullptr)
                std::memcpy(destination, storage->GetData(), static_cast<size_t>(copied));
            AppendStamp(request, mPosition, pulled->GetTimestamp().GetMicroseconds());
        }
        // What the buffer did not hold reads as silence, never as stale bytes.
        if (destination != nullptr && copied < wantedBytes)
            std::memset(destination + copied, 0, static_cast<size_t>(wantedBytes - copied));
        delivered = requested;
    }
    // Counted in frames and advanced for silence too, so later stamps keep their place in the
    // stream.
    mPosition += delivered;
    request.SetResult(0, delivered, false);
    return request.Finish();
}
