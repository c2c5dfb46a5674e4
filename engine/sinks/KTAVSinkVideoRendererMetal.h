#pragma once

#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/units/KTAVSink.h"
#include "portable-core/geometry/KTCSizeInteger.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxVideoStatistics.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class KTAVGPUMetal;

// The Metal video renderer (sink type 3): draws every picture it gets into
// the Metal layer of its pipeline's GPU object, which it places once into
// the pipeline's host layer (on the main queue). GPU pictures are drawn on
// its input pin's worker; RAM pictures go through a video buffer converter
// of its own, which uploads them and hands them back to be drawn on the
// converter's thread. At most 3 pictures wait at its input.
class KTAVSinkVideoRendererMetal : public KTAVSink, public KTAVMediaBufferDelegate {
public:
    explicit KTAVSinkVideoRendererMetal(const KTAVSinkCreationDescriptor& descriptor);
    ~KTAVSinkVideoRendererMetal() override;

    // Pins, converter (Running, on the renderer's GPU), GPU and statistics,
    // then Paused. ErrNullPointer when the pipeline has no Metal GPU object.
    KTAVResult Init() override;
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    KTAVResult PushVideoBuffer(KTAVMediaBufferPtr buffer) override;
    // ErrNoData: the renderer takes no sound.
    KTAVResult PushAudioBuffer(KTAVMediaBufferPtr buffer) override;
    bool AcceptsVideo() override { return true; }
    bool AcceptsAudio() override { return false; }

    // Pictures the converter hands back; ErrUnknown from any other sender.
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer) override;
    std::string GetDelegateName() override { return GetFriendlyName(); }

    // The drawable size read before the last GPU picture was drawn.
    KTCSizeInteger GetRendererSize() const;

    static const KVCMap* GetPropertyList();

private:
    // Where the layer stands: placed once (never cleared), and the size
    // reported by "Video Renderer Size", written by the pin worker and read
    // from any thread.
    struct LayerState {
        bool mLayerAttached = false;
        std::atomic<KTCSizeInteger> mRendererSize{KTCSizeInteger{0, 0}};
    };

    // Places the GPU object's layer into the pipeline's host layer once.
    // Ok to go on drawing; OkNoDataChanged (no host layer yet) or the
    // pipeline look-up's failure to drop the picture.
    KTAVResult AttachLayer();
    std::shared_ptr<KTAVGPUMetal> GetGPU() const;

    const std::unique_ptr<LayerState> mLayerState;
    // Chosen by Init and kept; the mutex lets the pin and converter workers
    // read it while a re-initialisation may write it.
    mutable std::mutex mGPUMutex;
    std::shared_ptr<KTAVGPUMetal> mGPU;
    CNoxVideoStatistics mStatistics;
    CNoxThreadMutex mConverterLock{true};
    KTAVUnitPtr mVideoBufferConverter;
};
