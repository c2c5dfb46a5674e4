// Feeds arbitrary bytes, cut into runs of fuzzed lengths, into the H.264 and
// the AAC decoder units over the libavcodec-backed codec library, then
// drains both. Every run must end; each run sits in a buffer of its own, so
// a read past the input is caught.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/codecs/KTAVAudioDecoderAAC_MainConcept.h"
#include "engine/codecs/KTAVVideoDecoderH264_MainConcept.h"
#include "engine/manager/KTAVManager.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "platform/mainconcept/testing/MCTesting.h"

namespace {

// Takes every decoded buffer and drops it.
class Sink : public KTAVMediaBufferDelegate {
public:
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr&, const KTAVMediaBufferPtr&) override { return KTAVResult::Ok; }
    std::string GetDelegateName() override { return "fuzz sink"; }
};

template <class Unit>
std::shared_ptr<Unit> Start(int32_t type, const std::shared_ptr<Sink>& sink)
{
    auto unit = std::make_shared<Unit>(KTAVFilterCreationDescriptor{type, false});
    if (!unit->InitFilter(KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough).Succeeded())
        std::abort();
    unit->ConnectOutputPin(0, sink);
    unit->SetUnitState(KTAVUnitStateRunning);
    return unit;
}

template <class Unit>
void FeedRuns(Unit& unit, const uint8_t* data, size_t size)
{
    size_t at = 0;
    int64_t timestamp = 0;
    while (at < size) {
        // Each run's length comes from its first byte (1 to 4096 bytes).
        const size_t wanted = (static_cast<size_t>(data[at]) * 16 + 1) % 4096 + 1;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        if (!KTAVManager::GetInstance()->GetMemoryPoolRAM())
            KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        MCTesting::SetBackend(MCTesting::Backend::LibAVCodec);
        return true;
    }();
    (void)ready;
    auto sink = std::make_shared<Sink>();
    auto video = Start<KTAVVideoDecoderH264_MainConcept>(13, sink);
    FeedRuns(*video, data, size);
    video->Flush(true);
    video->Deinit();

    auto audio = Start<KTAVAudioDecoderAAC_MainConcept>(21, sink);
    audio->SetBoolProperty("Output Float", (size & 1) != 0);
    FeedRuns(*audio, data, size);
    audio->DoFlush(true);
    audio->Deinit();
    return 0;
}
