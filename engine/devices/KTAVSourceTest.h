#pragma once

#include "engine/units/KTAVSource.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <memory>
#include <string>

// The combined test source (source type 1, "AVTestGenerator"): it makes a
// video test source (type 7) and an audio test source (type 6) through the
// engine manager as its own children, forwards every pull to them (always
// to their default pins) and most settings by name. Each combined source
// made in a process gives its tone a major third more than the one before.
class KTAVSourceTest : public KTAVSource {
public:
    // Advances the process's frequency seed.
    explicit KTAVSourceTest(KTAVSourceCreationDescriptor descriptor);
    // Deinitialises a source that is still initialised (reported).
    ~KTAVSourceTest() override;

    // Its own two pins (never written), the two children, the tone's
    // frequency from the seed, then Paused; a failure deinitialises.
    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    // Releases and deinitialises both children, then the source part.
    void Deinit() override;

    // Each holds the mutex of its child only; ErrNotInitialized without it.
    KTAVResult RequestVideoFrame(const KTAVTimestamp& time, int pinIndex) override;
    KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                              int pinIndex) override;
    KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) override;
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                               const KTAVDuration& duration, int pinIndex) override;

    // The video child's test signal rate and size; 0.0 and 0x0 without it.
    double GetVideoFramerate() const override;
    KTCSizeInteger GetVideoSize() const override;
    // Set on the child; this source's own flags stay as they are.
    void SetMuteAudio(bool mute) override;
    void SetMuteVideo(bool mute) override;
    // Mute writes by name always reach the children, whatever this source's
    // own (unchanged) flags read.
    void SetBoolProperty(const std::string& name, bool value, bool forceNotify = false) override;
    void SetAudioBufferSizeMsec(int64_t milliseconds) override;
    // The audio child's value; this source's own without it.
    int64_t GetAudioBufferSizeMsec() const override;
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return true; }

    // Forwarded by name; the getters answer 0, 0.0 and 0x0 without the
    // child, the setters do nothing then.
    void SetTestSignalFrequencyHz(int64_t frequency);
    int64_t GetTestSignalFrequencyHz() const;
    void SetTestSignalFramerate(double framesPerSecond);
    double GetTestSignalFramerate() const;
    void SetTestSignalResolution(const KTCSizeInteger& size);
    KTCSizeInteger GetTestSignalResolution() const;

    KTAVUnitPtr GetVideoChild() const;
    KTAVUnitPtr GetAudioChild() const;

    // The source's properties plus the three forwarded ones.
    static const KVCMap* GetPropertyList();

private:
    friend class KTAVTestSourcesTesting;

    // The seed the next source's tone starts from.
    static double& FrequencySeed();
    static double AdvanceFrequencySeed();
    static double ReadFrequencySeed();
    static void ResetFrequencySeed();
    // Makes the child of sourceType into child under mutex.
    KTAVResult CreateChild(int32_t sourceType, CNoxThreadMutex& mutex, std::shared_ptr<KTAVSource>& child);
    void ReleaseChild(CNoxThreadMutex& mutex, std::shared_ptr<KTAVSource>& child);

    std::shared_ptr<KTAVSource> mVideoChild;
    std::shared_ptr<KTAVSource> mAudioChild;
    mutable CNoxThreadMutex mVideoChildMutex{true};
    mutable CNoxThreadMutex mAudioChildMutex{true};
};
