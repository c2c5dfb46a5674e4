#pragma once

#include "engine/units/KTAVSink.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <memory>

// The preview sink (sink type 1): shows a pipeline's picture and plays its
// sound on this computer through a video renderer (sink type 3, or 4 when
// the alternative is selected) and an audio renderer (5, or 6), its child
// units, made by Init with the sink's own descriptor. Both pins pass their
// buffers through: video (pin 0) and audio (pin 1) are handed on, on the
// processor's threads, only while Running.
class KTAVSinkPreview : public KTAVSink {
public:
    explicit KTAVSinkPreview(const KTAVSinkCreationDescriptor& descriptor);
    ~KTAVSinkPreview() override;

    // Pins and both renderers, then Paused; a renderer that cannot be made
    // fails it with its result, and the sink is deinitialised.
    KTAVResult Init() override;
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    bool AcceptsVideo() override { return true; }
    bool AcceptsAudio() override { return true; }

    // Each stores the choice and re-initialises the sink in the background.
    void SelectAlternativeAudioRenderer(bool select);
    bool IsAlternativeAudioRendererSelected() const;
    void SelectAlternativeVideoRenderer(bool select);
    bool IsAlternativeVideoRendererSelected() const;

    static const KVCMap* GetPropertyList();

private:
    // Makes the renderer of that type into slot, owned by this sink.
    KTAVResult CreateRenderer(int32_t sinkType, CNoxThreadMutex& lock, KTAVUnitPtr& slot);
    // Takes the renderer out of slot and releases it.
    void ReleaseRenderer(CNoxThreadMutex& lock, KTAVUnitPtr& slot);
    // Hands the buffer to the renderer in slot.
    KTAVResult HandOn(CNoxThreadMutex& lock, const KTAVUnitPtr& slot, KTAVMediaBufferPtr buffer);

    std::atomic<bool> mUseAlternativeAudioRenderer{false};
    std::atomic<bool> mUseAlternativeVideoRenderer{false};
    CNoxThreadMutex mVideoRendererLock{true};
    KTAVUnitPtr mVideoRenderer;
    CNoxThreadMutex mAudioRendererLock{true};
    KTAVUnitPtr mAudioRenderer;
};
