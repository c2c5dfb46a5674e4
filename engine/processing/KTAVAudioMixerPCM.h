#pragma once

#include "engine/processing/CNoxAudioProcessor.h"
#include "engine/processing/KTAVAudioMixerConfiguration.h"
#include "engine/processing/KTAVAudioMixerNode.h"
#include "engine/processing/KTAVAudioMixerRoutingInterface.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVUnitPullInterface.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// The PCM audio mixer (filter type 8): eight Passthrough inputs bound to
// source IDs, eight Pull outputs bound to sink IDs. A float block written to
// an input is mixed, on the writer's thread, into every output it is routed
// to: the output's base input opens a new mixed block, which is queued on
// the output once, and the other routed inputs' blocks are added into it
// with their gain until it is pulled. Every input is metered.
class KTAVAudioMixerPCM : public KTAVFilter,
                          public KTAVUnitPullInterface,
                          public KTAVAudioMixerRoutingInterface {
public:
    static constexpr int kChannelCount = 8;

    explicit KTAVAudioMixerPCM(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVAudioMixerPCM() override;

    // Passthrough inputs, Pull outputs, input 0 routed to output 0, gains
    // from "liveCommentaryAudioGain", a meter per input, empty ID tables.
    KTAVResult Init() override;
    // Meters and ID tables go; the nodes keep their routes and base inputs.
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;

    KTAVResult RequestVideoFrame(const KTAVTimestamp& time, int pinIndex) override;
    KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                              int pinIndex) override;
    // Drops the output's blocks that end before time - duration.
    KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) override;
    // The output's oldest block when it is due and of that duration.
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                               const KTAVDuration& duration, int pinIndex) override;
    // The outputs' queues offer no frame-count pull: ErrNotImplemented.
    KTAVResult PullAudioFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                              int64_t frameCount, int pinIndex) override;

    int FindInputBySourceID(const std::string& sourceID) override;
    int FindOutputBySinkID(const std::string& sinkID) override;
    KTAVResult RouteSourcesToSink(const std::vector<KTAVSourceDescriptor>& sources, const std::string& baseSourceID,
                                  const std::string& sinkID, bool keep) override;
    std::vector<KTAVSourceDescriptor> GetRoutedSources(const std::string& sinkID) override;

    void SetRouting(int input, int output, bool routed);
    // The node's reset and the release of the output pin's queue.
    void ResetOutput(int output);
    // dB of an input's meter channel (0 or 1); a reading above 1.0 dB
    // resets the meter after it is read. 0 without a meter.
    double GetInputVULevel(int input, int channel);
    // The base input of an output; -1 when none.
    int GetBaseInput(int output);

    // "Audio Mixer Channel Config": meter values refreshed, then the text.
    std::string GetChannelConfig() const;
    // Takes the gains and record 0's fall rate; routing stays as it is.
    void SetChannelConfig(const std::string& text);
    void DumpMixerRouting(bool run);

    static const KVCMap* GetPropertyList();

private:
    // Under the mixer mutex.
    KTAVResult AddSink(const std::string& sinkID);
    KTAVResult AddSources(const std::vector<KTAVSourceDescriptor>& sources);
    static KTAVResult FindFreeSlot(const std::array<std::string, kChannelCount>& table, int* index);
    static int FindSlot(const std::array<std::string, kChannelCount>& table, const std::string& id);
    void PruneConfiguration();
    double ReadInputVULevel(int input, int channel) const;
    std::shared_ptr<KTAVUnitOutputPin> OutputPinFor(int pinIndex) const;

    std::array<std::unique_ptr<CNoxAudioProcessor>, kChannelCount> mLevelMeters;
    std::array<KTAVAudioMixerNode, kChannelCount> mNodes;
    mutable CNoxThreadMutex mMutex{true};
    std::array<std::string, kChannelCount> mSourceIDs;
    std::array<std::string, kChannelCount> mSinkIDs;
    mutable KTAVAudioMixerConfiguration mConfiguration;
    // The copy that a block is metered from.
    std::vector<float> mMeterScratch;
};
