#pragma once

// What the codec library decoder fuzz targets share: one unit per target,
// made once (a video decoder starts a statistics thread, whose stop takes
// tens of milliseconds, far more than an input), and the feeding of an input
// to it in runs. Each input opens a fresh decoder stream (InitFilter) and
// closes it (Deinit), so no decoder state passes from one input to the next;
// the input pins pass the runs straight on, with no worker thread to start
// and stop. Every run must end; each run sits in a buffer of its own, so a
// read past the input is caught.

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "platform/mainconcept/testing/MCTesting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace MCDecoderFuzz {

// Takes every decoded buffer and drops it.
class Sink : public KTAVMediaBufferDelegate {
public:
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr&) override { return KTAVResult::Ok; }
    std::string GetDelegateName() override { return "fuzz sink"; }
};

// The target's unit, over the libavcodec-backed codec library.
template <class Unit>
Unit& Persistent(int32_t type)
{
    static const std::shared_ptr<Unit> unit = [type] {
        if (!KTAVManager::GetInstance()->GetMemoryPoolRAM())
            KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        MCTesting::SetBackend(MCTesting::Backend::LibAVCodec);
        return std::make_shared<Unit>(KTAVFilterCreationDescriptor{type, false});
    }();
    return *unit;
}

template <class Unit>
void Start(Unit& unit, const std::shared_ptr<Sink>& sink)
{
    if (!unit.InitFilter(KTAVPinQueueModePassthrough, KTAVPinQueueModePassthrough).Succeeded())
        std::abort();
    unit.ConnectOutputPin(0, sink);
    unit.SetUnitState(KTAVUnitStateRunning);
}

// A run's length from its first byte: 1 to Longest bytes.
template <size_t Longest>
size_t FuzzedLength(const uint8_t* run, size_t)
{
    return (static_cast<size_t>(run[0]) * 16 + 1) % Longest + 1;
}

// Hands the input to the unit in runs, each as long as lengthOf says (at
// most what is left).
template <class Unit>
void FeedRuns(Unit& unit, const uint8_t* data, size_t size, size_t (*lengthOf)(const uint8_t*, size_t))
{
    size_t at = 0;
    int64_t timestamp = 0;
    while (at < size) {
        const size_t wanted = lengthOf(data + at, size - at);
        const size_t length = wanted < size - at ? wanted : size - at;
        auto buffer = KTAVCompressedData::GetDataBuffer("fuzz", static_cast<uint32_t>(length), data + at);
        if (buffer) {
            buffer->SetTimestamp(KTAVTimestamp(timestamp));
            buffer->SetKeyFrame(true);
            unit.InputMediaBufferReceived(nullptr, 0, buffer);
        }
        timestamp += 16683;
        at += length;
    }
}

} // namespace MCDecoderFuzz
