// Feeds arbitrary bytes, cut into runs, into the H.264 or the AAC decoder
// unit over the libavcodec-backed codec library, then drains it. The first byte's low bit picks the unit, so that an H.264 stream
// (starting with 0x00) reaches the video decoder and an ADTS stream
// (starting with 0xFF) the audio decoder. Every run must end; each run sits
// in a buffer of its own, so a read past the input is caught.
//
// The units are made once: each video decoder starts a statistics thread,
// whose stop takes tens of milliseconds, far more than a run. Each input
// opens a fresh decoder stream (InitFilter) and closes it (Deinit), so no
// decoder state passes from one input to the next; the input pins pass the
// runs straight on, with no worker thread to start and stop.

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
Unit& Persistent(int32_t type)
{
    static const std::shared_ptr<Unit> unit = std::make_shared<Unit>(KTAVFilterCreationDescriptor{type, false});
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

// A run's length from its first byte: 1 to 4096 bytes.
size_t FuzzedLength(const uint8_t* run, size_t)
{
    return (static_cast<size_t>(run[0]) * 16 + 1) % 4096 + 1;
}

// An AAC sample is one ADTS frame, as the MP4 reader hands them out: a run
// that starts with an ADTS header is as long as the header says; other
// bytes come in short runs of fuzzed lengths (until the first frame is
// decoded, the unit feeds a run once more from each of its bytes).
size_t FrameLength(const uint8_t* run, size_t available)
{
    if (available >= 7 && run[0] == 0xFF && (run[1] & 0xF6) == 0xF0) {
        const size_t length =
            (static_cast<size_t>(run[3] & 3) << 11) | (static_cast<size_t>(run[4]) << 3) | (run[5] >> 5);
        if (length >= 7)
            return length;
    }
    return (static_cast<size_t>(run[0]) * 16 + 1) % 128 + 1;
}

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
    if (size == 0 || (data[0] & 1) == 0) {
        auto& video = Persistent<KTAVVideoDecoderH264_MainConcept>(13);
        Start(video, sink);
        FeedRuns(video, data, size, &FuzzedLength);
        video.Flush(true);
        video.Deinit();
        return 0;
    }
    auto& audio = Persistent<KTAVAudioDecoderAAC_MainConcept>(21);
    Start(audio, sink);
    audio.SetBoolProperty("Output Float", (size & 2) != 0);
    FeedRuns(audio, data, size, &FrameLength);
    audio.DoFlush(true);
    audio.Deinit();
    return 0;
}
