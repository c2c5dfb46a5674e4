#pragma once

#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVUnitPullInterface.h"
#include "portable-core/geometry/KTCRect.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The video mixer's own property.
static const std::string kKTAVPropDbgShowColoredFrameForFailure = "(Dbg) Show Colored Frame for Failure";

class KTAVGPUInterface;
class KTAVVideoBuffer;
class KTAVVideoFormat;

// The video mixer (filter type 4), the processor's canvas point. Input pin 0
// (of three Passthrough pins) passes its pictures into the pull queue of the
// one output pin; a pull at a canvas tick gives the picture due, or, when
// none is, the last picture again, stamped with the due time and marked
// repeated (OkNoDataChanged). Each repeat is a new buffer object over the
// last picture's storage, so receivers of earlier pulls keep their stamps.
// Before the first picture the last one is a canvas-sized black picture
// (cyan with "(Dbg) Show Colored Frame for Failure"), copied onto the
// mixer's GPU: the pipeline's, until "GPU ID" is written.
class KTAVVideoMixer : public KTAVFilter, public KTAVUnitPullInterface {
public:
    explicit KTAVVideoMixer(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVVideoMixer() override;

    // Passthrough inputs and a Pull output whatever the blocking flag says,
    // the starting picture, then Paused.
    KTAVResult Init() override;
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;

    KTAVResult RequestVideoFrame(const KTAVTimestamp& time, int pinIndex) override;
    KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                              int pinIndex) override;
    // The audio operations: ErrNoData.
    KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) override;
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                               const KTAVDuration& duration, int pinIndex) override;
    KTAVResult PullAudioFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer, int64_t frameCount,
                              int pinIndex) override;

    // GPU scaling is not offered: ErrNotImplemented, the buffer untouched.
    virtual KTAVResult ScaleVideoBuffer(std::shared_ptr<KTAVVideoBuffer>* buffer, const KTCRect& sourceRect,
                                        const KTAVVideoFormat& targetFormat);
    // GPU conversion is not offered: reported, ErrNotImplemented.
    virtual KTAVResult ConvertToNV12(std::shared_ptr<KTAVVideoBuffer>* buffer);
    // Takes the GPU of that id (opened on first use) with new copy
    // resources and a new starting picture; nothing changes for the GPU in
    // use or an id the GPU manager does not have (its failure).
    virtual KTAVResult SetGPU(int64_t gpuID);
    // Follows the GPU of the pipeline that holds the mixer; OkNoDataChanged
    // when there is no such GPU.
    virtual KTAVResult UpdateGPUFromPipeline();

    void SetShowColoredFrame(bool show);
    bool GetShowColoredFrame() const;
    void SetGPUID(int64_t gpuID);
    // The GPU in use, -1 without one.
    int64_t GetGPUID() const;

    static const KVCMap* GetPropertyList();

private:
    // A fresh black (or cyan) canvas picture as the last picture, on the GPU
    // when there is one.
    void ResetLastFrame();

    std::atomic<bool> mShowColoredFrame{false};
    std::shared_ptr<KTAVGPUInterface> mGPU;
    // Guards mGPU, mCopyResourcesHandle and mLastFrame.
    mutable CNoxThreadMutex mMutex{true};
    std::atomic<int64_t> mConfiguredGPUID{-1};
    std::shared_ptr<KTAVVideoBuffer> mLastFrame;
    int64_t mCopyResourcesHandle = -1;
};
