#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/codecs/KTAVVideoDecoderRateMonitor.h"
#include "engine/core/KTAVTimestamp.h"
#include "engine/units/KTAVFilter.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The base of the video decoder units: a filter with one input pin taking
// KTAVCompressedData and one output pin delivering decoded pictures. The
// base counts decoded pictures and key-frame inputs, drops a requested
// number of pictures, holds pictures back until a key frame came in, drops
// every second picture when decoding falls behind (by hand or by its rate
// monitor) and measures the delay from a compressed picture's arrival to
// its decoded picture's departure. Concrete decoders decode in
// InputMediaBufferReceived after the base's bookkeeping and hand every
// picture to WriteBufferToOutputPin, from any thread.
class KTAVVideoDecoder : public KTAVFilter {
public:
    // A null property map selects the decoders' own.
    explicit KTAVVideoDecoder(const KTAVFilterCreationDescriptor& descriptor, const KVCMap* properties = nullptr);
    // Reports a unit still in a state, and deinitialises it.
    ~KTAVVideoDecoder() override;

    // Threaded (ThreadedBlocking for blocking input) input, Passthrough output.
    KTAVResult Init() override;
    // Stores Uninitialized, then the filter's Deinit. Concrete decoders close
    // their codec first.
    void Deinit() override;
    // The unit's state change; empties the arrival map whatever the result.
    KTAVResult SetUnitState(KTAVUnitState state) override;
    // The output rules; a dropped picture answers OkNoDataChanged (ignored,
    // or before the first key frame) or Ok (skipped).
    KTAVResult WriteBufferToOutputPin(int index, KTAVMediaBufferPtr buffer) override;
    // The input bookkeeping; OkNoDataChanged when the buffer may be decoded.
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    // Resets the decoded counts, then the filter's InitFilter.
    KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;
    // Drains the codec; with deliver the drained pictures go out.
    virtual void Flush(bool deliver) = 0;

    // Properties.
    void SetDeliverImmediately(bool value) { mDeliverImmediately.store(value); }
    bool GetDeliverImmediately() const { return mDeliverImmediately.load(); }
    void SetDecodedFramesCount(int64_t value) { mDecodedFrames.store(value); }
    int64_t GetDecodedFramesCount() const { return mDecodedFrames.load(); }
    void SetDecodedIFramesCount(int64_t value) { mDecodedKeyFrames.store(value); }
    int64_t GetDecodedIFramesCount() const { return mDecodedKeyFrames.load(); }
    void SetNumDecodedFramesToIgnore(int64_t value) { mFramesToIgnore.store(value); }
    int64_t GetNumDecodedFramesToIgnore() const { return mFramesToIgnore.load(); }
    void SetSkipFrames(bool value) { mSkipFrames.store(value); }
    bool GetSkipFrames() const { return mSkipFrames.load(); }
    int64_t GetGPUID() const { return mGPUID.load(); }
    // Flushes without delivering, whatever the value.
    void DoFlush(bool);
    int64_t GetMaxDelayMsec() const { return mMaxDelay.load(); }
    int64_t GetAvgDelayMsec() const { return mAverageDelay.load(); }

    KTAVFourCC GetOutputFourCC() const { return mOutputFourCC.load(); }
    KTAVVideoDecoderRateMonitor& GetRateMonitor() { return *mRateMonitor; }

    static const KVCMap* GetPropertyList();

protected:
    void SetGPUID(int64_t gpuID) { mGPUID.store(gpuID); }
    void SetOutputFourCC(KTAVFourCC fourCC) { mOutputFourCC.store(fourCC); }
    bool GetPictureGate() const { return mPictureGate.load(); }
    void SetPictureGate(bool open) { mPictureGate.store(open); }
    CNoxThreadMutex& GetDecoderLock() const { return mDecoderLock; }
    // Replaces the rate monitor (tests step its clock).
    void SetRateMonitor(std::unique_ptr<KTAVVideoDecoderRateMonitor> monitor) { mRateMonitor = std::move(monitor); }

private:
    std::atomic<bool> mDeliverImmediately{false};
    std::atomic<KTAVFourCC> mOutputFourCC{KTAVMakeFourCC("BGRA")};
    std::atomic<bool> mPictureGate{false};
    std::atomic<int64_t> mDecodedFrames{0};
    std::atomic<int64_t> mDecodedKeyFrames{0};
    std::atomic<int64_t> mFramesToIgnore{0};
    std::atomic<int64_t> mGPUID{-1};
    mutable CNoxThreadMutex mDecoderLock{true};
    std::atomic<bool> mSkipFrames{false};
    std::unique_ptr<KTAVVideoDecoderRateMonitor> mRateMonitor;
    std::atomic<int64_t> mMaxDelay{-1};
    std::atomic<int64_t> mAverageDelay{-1};

    // The arrivals and the delay figures, written by the input worker, the
    // thread that hands pictures over and state changes alike.
    std::mutex mArrivalMutex;
    std::map<int64_t, int64_t> mArrivals;
    bool mDelayMeasuring = false;
    KTAVTimestamp mFirstInputTime = KTAVTimestamp::Invalid();
    int64_t mDelayCount = 0;
    int64_t mDelaySum = 0;
};
