#pragma once

#include "engine/units/KTAVSink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The AudioUnit audio renderer (sink type 5): plays the audio buffers it
// gets on a CoreAudio output device through a HAL output unit with a format
// converter in front. The buffers are copied into per-channel bip buffers on
// the delivering thread; the output unit's I/O thread empties them. The
// units are made by the first buffer while Running, from its format, made
// again when a buffer of another format comes, and disposed of by pausing.
class KTAVSinkAudioRendererAudioUnit : public KTAVSink {
public:
    // The most channels the renderer plays.
    static constexpr size_t kBipBufferCount = 64;

    explicit KTAVSinkAudioRendererAudioUnit(const KTAVSinkCreationDescriptor& descriptor);
    ~KTAVSinkAudioRendererAudioUnit() override;

    // The Passthrough input pin, then Paused; no AudioUnit yet.
    KTAVResult Init() override;
    void Deinit() override;
    // Pausing disposes of the AudioUnits; Running leaves them to the next
    // buffer; any other state is ErrInvalidState.
    KTAVResult SetUnitState(KTAVUnitState state) override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    // ErrNoData: the renderer takes no pictures.
    KTAVResult PushVideoBuffer(KTAVMediaBufferPtr buffer) override;
    KTAVResult PushAudioBuffer(KTAVMediaBufferPtr buffer) override;
    bool AcceptsVideo() override { return false; }
    bool AcceptsAudio() override { return true; }

    void SetMute(bool mute);
    bool GetMute() const;
    // Clamped to 0.0 to 1.0; not-a-number gives 0.0.
    void SetVolume(double volume);
    double GetVolume() const;
    // The output device's CoreAudio ID as decimal text; empty or 0 sets none.
    void SetDevicePath(const std::string& path);
    std::string GetDevicePath() const;
    // Refused (the old value stays) outside 1 to 2^31 - 1.
    void SetBufferSizeFrames(int64_t frames);
    int64_t GetBufferSizeFrames() const;

    static const KVCMap* GetPropertyList();

private:
    class Impl;
    const std::unique_ptr<Impl> mImpl;
};
