#pragma once

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/core/KTAVResult.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <array>
#include <cstdint>

class KTAVUnitOutputPin;

// One output of the PCM audio mixer: which inputs are mixed into it, which
// of them is the base input whose blocks open each mixed block, and the
// block being mixed. A mixed block stays open for the other inputs' blocks
// until the next base block replaces it or the output's pull takes it, so
// nothing is ever added to a block a consumer already holds.
class KTAVAudioMixerNode {
public:
    static constexpr int kInputCount = 8;

    KTAVAudioMixerNode();

    KTAVAudioMixerNode(const KTAVAudioMixerNode&) = delete;
    KTAVAudioMixerNode& operator=(const KTAVAudioMixerNode&) = delete;

    // No open block, no base input, no routes; the counts stay.
    void Reset();
    // Inputs above 7 are ignored and read as not routed.
    void SetInputRouted(int input, bool routed);
    bool IsInputRouted(int input);
    int GetBaseInput();
    void SetBaseInput(int input);
    // The open block; null when none.
    KTAVAudioBufferPtr GetMixBuffer();

    // Mixes a float block of input n with gain g. The base input's block
    // opens a new mixed block (a float copy, scaled by g below 1.0) and sets
    // opened: the caller queues that block, once. Another input's block is
    // added into the open block (OkNoDataChanged); with no open block it is
    // dropped with ErrNullPointer. ErrInvalidFormat when the counts differ.
    KTAVResult AddInput(const KTAVAudioBufferPtr& block, int n, double g, bool* opened = nullptr);
    // Makes input n's block the open block when n is (or becomes) the base
    // input: its result. OkNoDataChanged for any other input.
    KTAVResult PrepareMixBuffer(const KTAVAudioBufferPtr& block, int n);
    // ErrInvalidFormat, with a message through the throttle, when the
    // block's channel or sample count differs from the open block's.
    KTAVResult CheckAudioBuffer(const KTAVAudioBufferPtr& block);

    // The output's duration pull from pin, done under the node's mutex; a
    // pulled open block is closed, so later blocks of the tick are dropped.
    KTAVResult PullMixBuffer(KTAVUnitOutputPin& pin, const KTAVTimestamp& time, KTAVAudioBufferPtr* out,
                             const KTAVDuration& duration);

    KTAVLogThrottle& GetLogThrottle() { return mLogThrottle; }

private:
    CNoxThreadMutex mMutex{true};
    KTAVAudioBufferPtr mMixBuffer;
    uint32_t mChannelCount = 0;
    uint64_t mSampleCount = 0;
    std::array<bool, kInputCount> mRouted{};
    int32_t mBaseInput = -1;
    KTAVLogThrottle mLogThrottle;
};
