#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/containers/KTAVTimeshiftBufferInterfacePureVirtual.h"
#include "portable-core/threads/CNoxThreadMutex.h"

// Less than this much recorded video cannot be read back.
constexpr KTAVDuration KTAVTimeshiftMinimumReadableDuration = KTAVDuration(250000);

// What both MP4 readers share: one read buffer, the open flag and the three
// reading operations (positioning by time, next video sample, next audio
// sample). Implementers supply formats, tracks and byte access. Objects are
// always owned through shared pointers of their concrete class.
class KTAVTimeshiftBufferInterface : public KTAVTimeshiftBufferInterfacePureVirtual {
public:
    static constexpr size_t kReadBufferSize = 10485760;

    // Makes sure the key-frame test knows H.264 and HEVC.
    KTAVTimeshiftBufferInterface();
    KTAVTimeshiftBufferInterface(const KTAVTimeshiftBufferInterface&) = delete;
    KTAVTimeshiftBufferInterface& operator=(const KTAVTimeshiftBufferInterface&) = delete;

    // Allocates the read buffer once: Ok (also when it exists already) or
    // ErrInsufficientMemory.
    KTAVResult InitTimeshiftBufferInterface(const std::string& path) override;
    void DeinitTimeshiftBufferInterface() override;
    bool IsTimeshiftBufferOpen() const override { return mOpen.load(std::memory_order_acquire); }

    // Puts both tracks at a time (microseconds from the file's start) and
    // hands back the time the video track reached. Without video the audio
    // track alone is positioned.
    KTAVResult SetPosition(KTAVTimestamp& position) override;
    // The next video sample in Annex B form (00 00 00 01 start codes).
    KTAVResult ReadVideo(KTAVMediaBufferPtr& buffer) override;
    // The next audio sample as one ADTS frame.
    KTAVResult ReadAudio(KTAVMediaBufferPtr& buffer) override;

protected:
    ~KTAVTimeshiftBufferInterface();

    void SetOpen(bool open) { mOpen.store(open, std::memory_order_release); }
    mutable CNoxThreadMutex mInterfaceMutex{true};

private:
    std::atomic<bool> mOpen{false};
    uint8_t* mReadBuffer = nullptr;
    size_t mReadBufferSize = 0;
};
