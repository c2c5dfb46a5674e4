#pragma once

#include "engine/buffers/KTAVCompressedData.h"
#include "engine/containers/KTAVMultiplexerStrategy.h"
#include "engine/containers/KTAVMultiplexerTotals.h"
#include "engine/containers/KTAVTracksyncInterface.h"
#include "engine/units/KTAVFilter.h"
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The base of the container units: video on input pin 0, audio on pin 1,
// both pull queues that the unit drains itself, handing each buffer in the
// order it decides to MultiplexVideoBuffer or MultiplexAudioBuffer of the
// container subclass.
//
// Mode 1 (GOP cache, the master) writes whole GOPs when the next key frame
// arrives, repairs gaps, keeps audio and video in balance and starts its
// followers; mode 0 (continuous, a follower) writes on a thread of its own
// as buffers come.
class KTAVMultiplexer : public KTAVFilter, public KTAVTracksyncInterface {
public:
    // A null map selects the multiplexer map.
    KTAVMultiplexer(const std::string& name, const KVCMap* properties, const KTAVFilterCreationDescriptor& descriptor,
                    int numInputPins, int numOutputPins);
    ~KTAVMultiplexer() override;

    // Pull inputs (120 video, 240 audio buffers), Passthrough output, then
    // the multiplex mode and, in mode 0, the mux thread.
    KTAVResult Init() override;
    // Forgets the pending key frame, stops the mux thread, drops the pins.
    void Deinit() override;
    // Paused and Running only.
    KTAVResult SetUnitState(KTAVUnitState state) override;
    // A key frame the video queue's strategy has marked (mode 1).
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;

    void SetThumbnailPath(const std::string& path);
    std::string GetThumbnailPath() const;
    void SetEnableGOPCache(bool enable);
    bool GetEnableGOPCache() const;
    // Ignored by a follower a master has taken.
    void SetEnableMultiplexer(bool enable);
    bool GetEnableMultiplexer() const;
    // 0: nothing of the unit counts drops.
    int64_t GetDroppedVideoFrames() const;
    int64_t GetDroppedAudioFrames() const;

    // 1 video and audio, 2 video only, 3 audio only.
    virtual int GetTrackSelection() const;
    virtual void SetTrackSelection(int selection);
    virtual std::string GetVideoCodec() const;
    virtual void SetVideoCodec(const std::string& codec);
    virtual int GetAudioCodec() const;
    virtual void SetAudioCodec(int codec);

    void DropBuffersBefore(const KTAVTimestamp& time) override;
    void ReservedTrackOperation(const KTAVTimestamp& time, int64_t value) override;
    void AddTracksyncPartner(const std::shared_ptr<KTAVTracksyncInterface>& partner) override;
    // Sets the recorder's "Clip Start Time" and enables the unit.
    void StartAtTimestamp(const KTAVTimestamp& time) override;
    bool IsTracksyncFollower() const override;
    bool IsMultiplexerEnabled() const override;
    void SetTracksyncTaken() override;
    bool IsTracksyncTaken() const { return mTaken.load(); }

    virtual KTAVResult MultiplexVideoBuffer(std::shared_ptr<KTAVCompressedData> buffer);
    virtual KTAVResult MultiplexAudioBuffer(std::shared_ptr<KTAVCompressedData> buffer);
    // Calls SetMultiplexMode; the base does nothing.
    virtual void ConfigureMultiplexMode();
    virtual bool IsMultiplexModeSupported(int mode);
    virtual KTAVResult MuxThreadProc();
    // Writes the GOP that ends at the closing key frame.
    virtual KTAVResult FlushGOP(KTAVMediaBufferPtr keyFrame, KTAVDuration gopLength);
    virtual KTAVResult GetWrittenTotals(KTAVMultiplexerTotals& totals);
    virtual KTAVResult CreateSilentAudioBuffer(KTAVDuration duration, KTAVMediaBufferPtr* output);
    void StartMuxThread();
    void StopMuxThread();

    // Mode 1 installs the strategy on the video queue; another supported
    // mode makes the unit a follower.
    void SetMultiplexMode(int mode, std::shared_ptr<KTAVMultiplexerStrategy> strategy);
    int GetMultiplexMode() const { return mMultiplexMode; }
    // ErrNoData unless the pin exists in a pull mode; remove false looks at
    // the oldest buffer without taking it.
    KTAVResult PullFromInputPin(int index, KTAVMediaBufferPtr* out, bool remove);
    KTAVResult CollectGOPBuffers(int index, KTAVTimestamp start, KTAVTimestamp end,
                                 std::vector<KTAVMediaBufferPtr>& list);
    // ErrInvalidState, keeping the last value, while no audio is queued.
    KTAVResult ReadAudioFrameDuration();
    static std::string FormatTotals(const KTAVMultiplexerTotals& totals);

    const KTAVMultiplexerTotals& GetProjectedTotals() const { return mProjectedTotals; }
    KTAVDuration GetGOPLength() const { return mGOPLength; }
    bool IsWritingVideoAlone() const { return mVideoAlone; }

    static const KVCMap* GetPropertyList();

protected:
    // What is still queued, written before the container is finished: in
    // mode 1 the pending GOP and the pictures after its key frame with their
    // audio, in mode 0 (after the thread has stopped) whatever is queued.
    void WriteQueuedBuffers();
    // Returns once no key-frame delivery is inside the GOP cache; called
    // after the state has left Running, so none enters afterwards.
    void WaitForFlush() const;

private:
    static int64_t MuxThreadEntry(void* user);
    // The property forms of the virtual accessors.
    void SetTrackSelectionProperty(int64_t selection) { SetTrackSelection(static_cast<int>(selection)); }
    int64_t GetTrackSelectionProperty() const { return GetTrackSelection(); }
    void SetAudioCodecProperty(int64_t codec) { SetAudioCodec(static_cast<int>(codec)); }
    int64_t GetAudioCodecProperty() const { return GetAudioCodec(); }
    void StartFollowers(KTAVTimestamp gopStart, KTAVTimestamp gopEnd);
    // FlushGOP; with tail pictures (the stop), those are the GOP's video.
    KTAVResult FlushGOPBuffers(const KTAVMediaBufferPtr& keyFrame, KTAVDuration gopLength,
                               std::vector<KTAVMediaBufferPtr>* tailVideo);
    // Balancing and writing of one collected GOP (steps after the repair).
    KTAVResult WriteGOP(const KTAVMediaBufferPtr& keyFrame, KTAVDuration gopLength, int32_t replaced,
                        std::vector<KTAVMediaBufferPtr>& video, std::vector<KTAVMediaBufferPtr>& audio, bool tail,
                        bool audioCoversGOP);
    void Report(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    mutable CNoxThreadMutex mThumbnailMutex{false};
    std::string mThumbnailPath;
    std::atomic<bool> mEnabled{false};
    std::shared_ptr<KTAVMultiplexerStrategy> mQueueStrategy;
    int32_t mMultiplexMode = 0;
    std::atomic<bool> mGOPCacheRequested{false};
    std::deque<KTAVMediaBufferPtr> mPendingKeyFrame;
    KTAVDuration mGOPLength{0};
    KTAVDuration mVideoFrameDuration{0};
    KTAVDuration mAudioFrameDuration{0};
    KTAVTimestamp mFirstWrittenTimestamp{-1};
    KTAVMultiplexerTotals mProjectedTotals;
    int32_t mGOPCounter = 0;
    bool mFirstGOPWritten = false;
    int64_t mDroppedVideo = 0;
    int64_t mDroppedAudio = 0;
    bool mFirstGOPIgnored = false;
    CNoxThread mMuxThread{false};
    KTAVTimestamp mLastReportTime{-60000000};
    mutable CNoxThreadMutex mPartnerMutex{false};
    std::vector<std::weak_ptr<KTAVTracksyncInterface>> mPartners;
    std::atomic<bool> mFollower{false};
    std::atomic<bool> mTaken{false};
    // Key frames seen since Init; no audio two GOPs after the first one
    // makes the flushes write video alone.
    int32_t mKeyFramesSeen = 0;
    bool mAudioSeen = false;
    bool mVideoAlone = false;
    std::atomic<int32_t> mDeliveriesInside{0};
    // The two input pins, kept from Init to Deinit: a flush runs under the
    // video queue's mutex and must not take the unit's pin-list lock.
    std::shared_ptr<KTAVUnitInputPin> mPins[2];
};
