#pragma once

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVAudioFormatConfiguration.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/queues/KTAVMediaFormatChangeDelegate.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVUnitPullInterface.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CSoundPullSocket;
class KTAVAudioBuffer;
class KTAVAudioSocket;

// The audio converter (filter type 6): turns a source's audio into the
// configured output format on request. Buffers reach its input pin 0, a
// pull ring-buffer queue; a pull reads the wanted output frames through a
// chain of sound sockets built for the input format:
//
//   ring buffer -> KTAVAudioSocket -> rate converter (rates differ)
//     -> sample-type converter -> channel matrix (counts differ, mono mix)
//
// and stamps the block with the time of the input samples it starts with.
// The chain is built for the first input format after Init and again for
// every later one, before the next block is read. One recursive mutex
// guards the formats, the matrix, the flags and the sockets; the chain is
// read only under it.
class KTAVAudioConverter : public KTAVFilter,
                           public KTAVUnitPullInterface,
                           public KTAVMediaFormatChangeDelegate {
public:
    static constexpr int32_t kFilterType = 6;
    static constexpr int kMaxChannels = 8;

    // mConversionFlags bits.
    enum : uint32_t {
        kConvertSampleType = 1,
        kConvertRate = 2,
        kMapChannels = 4,
    };

    using ChannelMatrix = uint8_t[kMaxChannels][kMaxChannels];

    explicit KTAVAudioConverter(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVAudioConverter() override;

    // Resets both formats to 48000 Hz stereo float, makes a PullRingBuffer
    // input and an output without queue, and listens to the input's formats.
    KTAVResult Init() override;
    void Deinit() override;

    KTAVResult RequestVideoFrame(const KTAVTimestamp& time, int pinIndex) override;
    KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                              int pinIndex) override;
    // Drops the input older than time - duration.
    KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) override;
    // The duration as output frames, rounded up, through PullAudioFrame.
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                               const KTAVDuration& duration, int pinIndex) override;
    // One block of frameCount output frames; time and pin are not used.
    KTAVResult PullAudioFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                              int64_t frameCount, int pinIndex) override;

    // Called by the input queue, under its lock, for each new input format.
    // The format is checked here and taken before the next read.
    KTAVResult OnMediaFormatChanged(const KTAVMediaBufferPtr& buffer) override;
    std::string GetDelegateName() override;

    // "Audio Format Configuration": parsed into the output configuration; a
    // text that does not parse trips the engine assertion. It applies from
    // the next chain build.
    void SetAudioConverterConfig(const std::string& text);
    std::string GetAudioConverterConfig() const;
    // "Audio Converter Mono Mix": takes effect at once.
    void SetMonoMix(bool monoMix);
    bool GetMonoMix() const;

    // The chain's state, for diagnostics.
    uint32_t GetConversionFlags() const;
    bool HasInputFormat() const;
    KTAVAudioFormat GetInputFormat() const;
    // Whether the chain holds a sample-rate converter.
    bool HasRateConverter() const;

    // Adds every input channel i into every output channel j whose entry
    // [i][j] is set, frame by frame; float buffers of at most 8 channels
    // and equal frame counts only.
    static KTAVResult MixChannels(const ChannelMatrix& matrix, const std::shared_ptr<KTAVAudioBuffer>& source,
                                  const std::shared_ptr<KTAVAudioBuffer>& destination);

    static const KVCMap* GetPropertyList();

private:
    // Each checks its formats and runs under mMutex.
    KTAVResult ConfigureConversion(const KTAVAudioFormat& input);
    KTAVResult BuildChannelMatrix(const KTAVAudioFormat& input);
    KTAVResult BuildSocketChain(const KTAVAudioFormat& input, uint32_t flags);
    // Takes a format the input queue announced; under mMutex.
    void ApplyPendingFormat();
    void ResetLocked();

    mutable CNoxThreadMutex mMutex{true};
    bool mHasInputFormat = false;
    KTAVAudioFormat mInputFormat;
    KTAVAudioFormatConfiguration mOutputConfig;
    std::atomic<bool> mMonoMix{false};
    ChannelMatrix mChannelMatrix = {};
    uint32_t mConversionFlags = 0;
    CCountedPtr<KTAVAudioSocket> mAudioSocket;
    CCountedPtr<CSoundPullSocket> mHeadSocket;

    // The newest format announced by the input queue and not yet taken;
    // its own lock, since the queue calls in under the queue's lock.
    std::mutex mPendingMutex;
    std::shared_ptr<KTAVAudioFormat> mPendingFormat;

    // One a minute each: [0] for RequestAudioFrame, [1] for PullAudioFrame.
    std::array<KTAVLogThrottle, 2> mNotInitializedThrottle;
    KTAVLogThrottle mEmptyTimestampThrottle;
};
