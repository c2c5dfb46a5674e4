#pragma once

#include "engine/processing/KTAVAudioMixerRoutingInterface.h"
#include "engine/units/KTAVUnitPullInterface.h"
#include "tests/support/KTAVTestUnits.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

// A stand-in for the PCM audio mixer (filter type 8): eight passthrough
// inputs bound to source IDs, eight pull-mode outputs bound to sink IDs. A
// block written to an input goes, on the writer's thread, to every output
// that input is routed to (no mixing); the pull interface drops and takes
// blocks of an output (-1 means output 0).
class KTAVTestAudioMixer : public KTAVTestFilter,
                           public KTAVUnitPullInterface,
                           public KTAVAudioMixerRoutingInterface {
public:
    static constexpr int kChannels = 8;

    explicit KTAVTestAudioMixer(const KTAVFilterCreationDescriptor& descriptor);

    int FindInputBySourceID(const std::string& sourceID) override;
    int FindOutputBySinkID(const std::string& sinkID) override;
    KTAVResult RouteSourcesToSink(const std::vector<KTAVSourceDescriptor>& sources, const std::string& baseSourceID,
                                  const std::string& sinkID, bool keep) override;
    std::vector<KTAVSourceDescriptor> GetRoutedSources(const std::string& sinkID) override;

    KTAVResult RequestVideoFrame(const KTAVTimestamp&, int) override { return KTAVResult::ErrNotImplemented; }
    KTAVResult PullVideoFrame(const KTAVTimestamp&, std::shared_ptr<KTAVVideoBuffer>*, int) override
    {
        return KTAVResult::ErrNotImplemented;
    }
    // Drops the blocks of the output that end before time - duration.
    KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) override;
    // ErrNoData when the output holds nothing for the time.
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                               const KTAVDuration& duration, int pinIndex) override;
    KTAVResult PullAudioFrame(const KTAVTimestamp&, std::shared_ptr<KTAVAudioBuffer>*, int64_t, int) override
    {
        return KTAVResult::ErrNoData;
    }

    // The input marked as base track for an output; -1 when none.
    int GetBaseInput(int output);

protected:
    void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>& pin, int pinIndex,
                  const KTAVMediaBufferPtr& buffer) override;

private:
    // The slot bound to id, else (for an empty or new id) the first free one.
    static int FindSlot(const std::array<std::string, kChannels>& ids, const std::string& id);
    KTAVResult CheckOutput(int pinIndex, std::shared_ptr<KTAVUnitOutputPin>& pin) const;

    std::mutex mMutex;
    std::array<std::string, kChannels> mSourceIDs;
    std::array<std::string, kChannels> mSinkIDs;
    // mRoutes[output][input]
    std::array<std::array<bool, kChannels>, kChannels> mRoutes{};
    std::array<int, kChannels> mBaseInputs;
};
