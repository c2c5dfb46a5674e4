// The AAC decoder stream: a scripted backend for unit tests and one over
// libavcodec's aac decoder, converted by libswresample to interleaved
// 16-bit or float samples. ADTS input goes through libavcodec's parser; raw
// input starts with its AudioSpecificConfig, fed on its own, and then takes
// one access unit per feed.

#include "platform/lazylibs/LazyAVCodec.h"
#include "platform/mainconcept/MCAVCodecLog.h"
#include "platform/mainconcept/MCPaddedInput.h"
#include "platform/mainconcept/MCRecordBytes.h"
#include "platform/mainconcept/MCStreamObject.h"
#include "platform/mainconcept/MCTestingState.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

using namespace MCRecordBytes;

namespace {

// Sample formats a configuration may ask for; AVCodecAac refuses other values.
constexpr int32_t kOutputInt16 = 2;
constexpr int32_t kOutputFloat = 6;
// AVCodecAac treats any other bit stream format as raw input.
constexpr int32_t kFormatAdts = 0;
// An AudioSpecificConfig longer than this is no configuration.
constexpr uint32_t kMaxConfigBytes = 64;

// Whether the bytes begin as an AudioSpecificConfig: an audio object type
// other than 0 and the escape 31, a sampling-frequency index of a table rate
// (0 to 12) and a channel configuration of 1 to 7.
bool IsAudioSpecificConfig(const uint8_t* bytes, uint32_t count)
{
    if (bytes == nullptr || count < 2 || count > kMaxConfigBytes)
        return false;
    // The fields are packed across byte borders: 5 bits of object type, 4 of frequency index, 4 of
    // channels. Bytes 0x12 0x10 give type 2, index (2 << 1) | 0 = 4 and 2 channels, which is
    // AAC-LC at 44.1 kHz in stereo.
    const int objectType = bytes[0] >> 3;
    const int frequencyIndex = ((bytes[0] & 0x07) << 1) | (bytes[1] >> 7);
    const int channels = (bytes[1] >> 3) & 0x0F;
    return objectType != 0 && objectType != 31 && frequencyIndex <= 12 && channels >= 1 && channels <= 7;
}

// The descriptor the engine hands over before each feed: block, size.
struct OutputDescriptor {
    uint8_t* data;
    // Read as the room in the block when a feed starts and overwritten with the bytes written, so
    // it has to be set again before the next feed.
    uint64_t size;
};

// Decodes nothing: it answers from a script and logs each call for a test to inspect. The script
// is copied on construction, so later changes to it reach only streams opened afterwards.
class ScriptedAac : public MCStreamBackend {
public:
    ScriptedAac() : mScript(MCTestingState::AacDecoderScript())
    {
        MCTestingState::LogAacDecoder([](MCTesting::AacDecoderLog& log) { ++log.opens; });
    }
    ~ScriptedAac() override
    {
        MCTestingState::LogAacDecoder([](MCTesting::AacDecoderLog& log) { ++log.releases; });
    }
    bool Opened() const { return true; }

    uint32_t Feed(const uint8_t* bytes, uint32_t count) override
    {
        mReady = false;
        MCTestingState::LogAacDecoder([&](MCTesting::AacDecoderLog& log) {
            // A drain, which is a feed with null bytes, is logged as a feed of size 0 as well as
            // in the drain count.
            log.feeds.push_back(bytes != nullptr ? count : 0);
            if (bytes == nullptr)
                ++log.drains;
        });
        if (bytes == nullptr) {
            // With heldFrames at 2, the first two drains each produce a block and answer 1, and
            // the third answers 0, which ends a caller's drain loop.
            if (mHeld <= 0)
                return 0;
            --mHeld;
            Produce();
            return 1;
        }
        Produce();
        // A negative maxConsume takes the whole feed. With maxConsume 100, a feed of 300 bytes
        // answers 100 and one of 40 answers 40.
        return mScript.maxConsume < 0 ? count : static_cast<uint32_t>(std::min<int64_t>(count, mScript.maxConsume));
    }

    uint32_t Info(uint32_t, uint32_t id, void* pointer, uint32_t size) override
    {
        switch (id) {
        case kMCAacConfiguration:
            // A null or short record is not logged, but the scripted status is answered all the
            // same.
            if (pointer != nullptr && size >= MCRecord::kAacConfigurationSize) {
                const auto* bytes = static_cast<const uint8_t*>(pointer);
                std::vector<uint8_t> copy(bytes, bytes + MCRecord::kAacConfigurationSize);
                MCTestingState::LogAacDecoder(
                    [&](MCTesting::AacDecoderLog& log) { log.configurations.push_back(copy); });
            }
            return mScript.configurationStatus;
        case kMCAacReset:
            MCTestingState::LogAacDecoder([](MCTesting::AacDecoderLog& log) { ++log.resets; });
            return 0;
        case kMCAacOutput:
            mOutput = static_cast<OutputDescriptor*>(pointer);
            return 0;
        case kMCAacStatus:
            // Until a feed has produced output, only the failed bit of the scripted status is let
            // through.
            return mReady ? mScript.status : (mScript.status & kMCAacStatusFailed);
        case kMCAacDescription:
            if (pointer == nullptr)
                return 1;
            std::memset(mDescription, 0, sizeof mDescription);
            Put<uint32_t>(mDescription, MCRecord::kAacDescriptionRate, mScript.sampleRate);
            // The caller gets a pointer into this object: it is valid while the stream lives, and
            // its contents are rewritten by the next query.
            Put<uint32_t>(mDescription, MCRecord::kAacDescriptionChannels, mScript.channels);
            *static_cast<void**>(pointer) = mScript.description ? mDescription : nullptr;
            return 0;
        default:
            return 1;
        }
    }

    void Finish(int32_t) override
    {
        MCTestingState::LogAacDecoder([](MCTesting::AacDecoderLog& log) { ++log.finishes; });
    }

private:
    // A ramp of 16-bit values into the block, as much as fits.
    void Produce()
    {
        if (mOutput == nullptr || mOutput->data == nullptr)
            return;
        // Clearing the lowest bit keeps whole 16-bit samples: a script of 4097 bytes with room for
        // 8192 writes 4096 bytes, or 2048 samples with the values 0, 8, 16 and so on.
        const uint64_t bytes = std::min<uint64_t>(mScript.decodedBytes, mOutput->size) & ~uint64_t{1};
        for (uint64_t i = 0; i < bytes / 2; ++i)
            Put<int16_t>(mOutput->data, i * 2, static_cast<int16_t>(i * 8));
        mOutput->size = bytes;
        mReady = (mScript.status & kMCAacStatusFrameReady) != 0;
    }

    MCTesting::AacDecoderScript mScript;
    // Belongs to the caller and must stay valid for as long as feeds may write through it.
    OutputDescriptor* mOutput = nullptr;
    // Initialised from mScript, so it has to be declared after it.
    int mHeld = mScript.heldFrames;
    bool mReady = false;
    alignas(8) uint8_t mDescription[MCRecord::kAacDescriptionSize] = {};
};

// Feeds bytes through libavcodec and collects the converted samples in the caller's block. The
// caller sends a configuration and an output descriptor through Info, then calls Feed, then reads
// the status and description. ADTS bytes are split into packets by the parser, while raw feeds
// bypass it; both end in Decode and Convert. The codec context is opened by the first feed that
// needs it, not by the constructor.
class AVCodecAac : public MCStreamBackend {
public:
    AVCodecAac()
    {
        MCQuietAVCodecLog();
        // When libavcodec cannot be loaded, this and the next two calls answer null and Opened()
        // turns false.
        mCodec = LazyAVCodec::avcodec_find_decoder(AV_CODEC_ID_AAC);
        mParser = LazyAVCodec::av_parser_init(AV_CODEC_ID_AAC);
        mPacket = LazyAVCodec::av_packet_alloc();
        mFrame = av_frame_alloc();
    }
    ~AVCodecAac() override
    {
        Close();
        av_channel_layout_uninit(&mInputLayout);
        av_frame_free(&mFrame);
        LazyAVCodec::av_packet_free(&mPacket);
        if (mParser != nullptr)
            LazyAVCodec::av_parser_close(mParser);
    }
    // The codec context is left out because it does not exist yet at this point.
    bool Opened() const { return mCodec != nullptr && mParser != nullptr && mPacket != nullptr && mFrame != nullptr; }

    uint32_t Feed(const uint8_t* bytes, uint32_t count) override
    {
        // Both flags describe the latest feed only, so the status has to be read before the next
        // one.
        mReady = false;
        mFailed = false;
        if (mOutput != nullptr) {
            // The room is saved before the size is zeroed: Convert appends at the current size,
            // and a feed that yields no frame must report 0 bytes.
            mWanted = mOutput->size;
            mOutput->size = 0;
        }
        // Raw input opens its codec once its configuration is known.
        if (!mConfigured || (mBitStreamFormat == kFormatAdts && !Open())) {
            mFailed = true;
            // The bytes count as taken although nothing was decoded, so a caller that advances by
            // the result does not offer the same ones forever. The failed flag carries the news.
            return bytes != nullptr ? count : 0;
        }
        if (mBitStreamFormat != kFormatAdts)
            return FeedRaw(bytes, count);
        uint8_t* packet = nullptr;
        int packetSize = 0;
        // The parser keeps incomplete frames between feeds, so it can take bytes and return no
        // packet. It may also stop after one frame and use less than it was given; the caller must
        // then feed the rest again. A size of 0 tells it that the input has ended, which releases
        // the frame it still holds.
        const int used = LazyAVCodec::av_parser_parse2(mParser, mContext, &packet, &packetSize, mInput.Copy(bytes, count),
                                          bytes != nullptr ? static_cast<int>(count) : 0, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (packetSize > 0)
            Decode(packet, packetSize);
        // A drain answers whether a frame came out, not a number of bytes.
        if (bytes == nullptr)
            return mReady ? 1 : 0;
        return used > 0 ? static_cast<uint32_t>(used) : 0;
    }

    uint32_t Info(uint32_t, uint32_t id, void* pointer, uint32_t size) override
    {
        switch (id) {
        case kMCAacConfiguration: {
            if (pointer == nullptr || size < MCRecord::kAacConfigurationSize)
                return 1;
            // The fields are checked before any member is written, so a refused record leaves the
            // previous configuration in force.
            const int32_t format = Get<int32_t>(pointer, MCRecord::kAacBitStreamFormat);
            const int32_t output = Get<int32_t>(pointer, MCRecord::kAacOutputFormat);
            const int32_t channels = Get<int32_t>(pointer, MCRecord::kAacMaxChannels);
            if ((output != kOutputInt16 && output != kOutputFloat) || channels < 1 || channels > 8)
                return 2;
            mBitStreamFormat = format;
            mOutputFormat = output;
            mMaxChannels = channels;
            mConfigured = true;
            // Dropping the context and the resampler makes the next feed build them for the new
            // settings. A stored AudioSpecificConfig is kept and goes into the new context.
            Close();
            return 0;
        }
        case kMCAacReset:
            // After a jump in the input, frames held by the decoder and a partial frame in the
            // parser would mix with the new data. The decoder can be flushed in place; the parser
            // has no such call and is replaced.
            if (mContext != nullptr)
                LazyAVCodec::avcodec_flush_buffers(mContext);
            LazyAVCodec::av_parser_close(mParser);
            mParser = LazyAVCodec::av_parser_init(AV_CODEC_ID_AAC);
            return mParser != nullptr ? 0 : 1;
        case kMCAacOutput:
            mOutput = static_cast<OutputDescriptor*>(pointer);
            return 0;
        case kMCAacStatus:
            // Both bits can be set at once, for instance when one frame was converted and a later
            // one failed.
            return (mReady ? uint32_t{kMCAacStatusFrameReady} : 0u) | (mFailed ? uint32_t{kMCAacStatusFailed} : 0u);
        case kMCAacDescription:
            if (pointer == nullptr)
                return 1;
            std::memset(mDescription, 0, sizeof mDescription);
            Put<uint32_t>(mDescription, MCRecord::kAacDescriptionRate, mRate);
            Put<uint32_t>(mDescription, MCRecord::kAacDescriptionChannels, mChannels);
            *static_cast<void**>(pointer) = mRate > 0 && mChannels > 0 ? mDescription : nullptr;
            return 0;
        default:
            return 1;
        }
    }

private:
    bool Open()
    {
        // Called on each feed, so an open context is kept.
        if (mContext != nullptr)
            return true;
        mContext = LazyAVCodec::avcodec_alloc_context3(mCodec);
        if (mContext != nullptr && !mAudioSpecificConfig.empty()) {
            // The configuration must be in place before avcodec_open2, which reads it. It comes
            // from libavutil's allocator because avcodec_free_context frees it, and the zeroed
            // padding is what libavcodec requires after extradata.
            mContext->extradata = static_cast<uint8_t*>(
                av_mallocz(mAudioSpecificConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (mContext->extradata != nullptr) {
                std::memcpy(mContext->extradata, mAudioSpecificConfig.data(), mAudioSpecificConfig.size());
                mContext->extradata_size = static_cast<int>(mAudioSpecificConfig.size());
            }
        }
        if (mContext == nullptr || LazyAVCodec::avcodec_open2(mContext, mCodec, nullptr) != 0) {
            // Freeing also nulls mContext, so the next feed tries again instead of using a context
            // that never opened.
            LazyAVCodec::avcodec_free_context(&mContext);
            return false;
        }
        return true;
    }

    // Raw input: the stream's first feed is its AudioSpecificConfig, taken
    // whole; every later feed is one access unit. A feed of fewer than two
    // bytes is no access unit and is not taken.
    uint32_t FeedRaw(const uint8_t* bytes, uint32_t count)
    {
        // Raw input has no parser holding back a partial frame, so a drain has nothing to release.
        if (bytes == nullptr)
            return 0;
        if (count < 2)
            return 0;
        if (mAudioSpecificConfig.empty()) {
            if (IsAudioSpecificConfig(bytes, count))
                mAudioSpecificConfig.assign(bytes, bytes + count);
            else
                mFailed = true;
            // A refused configuration is still taken whole. The stored one stays empty, so the
            // next feed is examined as a configuration again.
            return count;
        }
        if (!Open()) {
            mFailed = true;
            return count;
        }
        Decode(mInput.Copy(bytes, count), static_cast<int>(count));
        return count;
    }

    void Close()
    {
        // Both calls accept a null object and null the pointer, so closing twice is harmless. The
        // missing resampler later makes Convert set up a new one.
        LazyAVCodec::avcodec_free_context(&mContext);
        swr_free(&mResampler);
    }

    void Decode(const uint8_t* data, int size)
    {
        // The packet only borrows the bytes and has no reference-counted buffer, so
        // avcodec_send_packet copies what it needs to keep, and the unref below resets the fields
        // without freeing the caller's data.
        mPacket->data = const_cast<uint8_t*>(data);
        mPacket->size = size;
        if (LazyAVCodec::avcodec_send_packet(mContext, mPacket) < 0)
            mFailed = true;
        LazyAVCodec::av_packet_unref(mPacket);
        // One packet can give no frame or several. The loop ends on any nonzero result, normally
        // AVERROR(EAGAIN) when the decoder wants more input.
        while (LazyAVCodec::avcodec_receive_frame(mContext, mFrame) == 0) {
            Convert();
            av_frame_unref(mFrame);
        }
    }

    // The frame as interleaved samples of at most the configured channels.
    void Convert()
    {
        if (mOutput == nullptr || mOutput->data == nullptr || mFrame->ch_layout.nb_channels <= 0 ||
            mFrame->sample_rate <= 0)
            return;
        // Extra channels are mixed down: a 6-channel frame with a limit of 2 comes out as stereo,
        // while a mono frame stays mono.
        const int channels = std::min(mFrame->ch_layout.nb_channels, mMaxChannels);
        const AVSampleFormat target = mOutputFormat == kOutputFloat ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
        // The stream may change its format midway, so the resampler is rebuilt when the rate,
        // channels, layout or sample format differ from those it was made for. The output format
        // needs no test here, because a new configuration goes through Close, which frees the
        // resampler.
        if (mResampler == nullptr || mFrame->sample_rate != mRate || channels != mChannels ||
            av_channel_layout_compare(&mFrame->ch_layout, &mInputLayout) != 0 ||
            mFrame->format != mInputFormat) {
            swr_free(&mResampler);
            av_channel_layout_uninit(&mInputLayout);
            av_channel_layout_copy(&mInputLayout, &mFrame->ch_layout);
            AVChannelLayout outLayout{};
            // An unreduced frame keeps its own layout, so that channels are not remixed; a reduced
            // one gets the default layout for its count.
            if (channels == mFrame->ch_layout.nb_channels)
                av_channel_layout_copy(&outLayout, &mFrame->ch_layout);
            else
                av_channel_layout_default(&outLayout, channels);
            if (swr_alloc_set_opts2(&mResampler, &outLayout, target, mFrame->sample_rate, &mFrame->ch_layout,
                                    static_cast<AVSampleFormat>(mFrame->format), mFrame->sample_rate, 0,
                                    nullptr) < 0 ||
                swr_init(mResampler) < 0) {
                // With the resampler null again, the next frame makes a fresh attempt.
                swr_free(&mResampler);
                av_channel_layout_uninit(&outLayout);
                mFailed = true;
                return;
            }
            av_channel_layout_uninit(&outLayout);
            mRate = mFrame->sample_rate;
            mChannels = channels;
            mInputFormat = mFrame->format;
        }
        // A frame here is one sample for each channel. For 16-bit stereo it takes 4 bytes, so room
        // for 8192 bytes is 2048 frames; after a first decoded frame of 1024 samples the size is
        // 4096, which leaves 1024 for the next.
        const int bytesPerFrame = channels * av_get_bytes_per_sample(target);
        const int room = static_cast<int>(std::min<uint64_t>(mWanted, INT32_MAX) / bytesPerFrame);
        uint8_t* out[1] = {mOutput->data + mOutput->size};
        const int64_t roomLeft = room - static_cast<int64_t>(mOutput->size / bytesPerFrame);
        if (roomLeft <= 0)
            return;
        // Interleaved output uses a single plane, hence the one-entry array. Samples that do not
        // fit stay buffered in the resampler and come out ahead of the next frame's.
        const int made = swr_convert(mResampler, out, static_cast<int>(roomLeft),
                                     const_cast<const uint8_t**>(mFrame->extended_data), mFrame->nb_samples);
        if (made <= 0)
            return;
        mOutput->size += static_cast<uint64_t>(made) * bytesPerFrame;
        mReady = true;
    }

    // Belongs to libavcodec and is not freed here.
    const AVCodec* mCodec = nullptr;
    AVCodecParserContext* mParser = nullptr;
    MCPaddedInput mInput;
    AVCodecContext* mContext = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    SwrContext* mResampler = nullptr;
    // Layout, sample format, rate and channels of the current resampler, compared with each frame
    // in Convert.
    AVChannelLayout mInputLayout{};
    int mInputFormat = -1;
    OutputDescriptor* mOutput = nullptr;
    // The block's size in bytes as the caller gave it, kept because the descriptor's own field
    // counts what was written.
    uint64_t mWanted = 0;
    // Of raw input; empty until its first feed.
    std::vector<uint8_t> mAudioSpecificConfig;
    // Feeds fail until a configuration has been accepted, so the defaults below do not reach the
    // decoder by themselves.
    bool mConfigured = false;
    bool mReady = false;
    bool mFailed = false;
    int32_t mBitStreamFormat = kFormatAdts;
    int32_t mOutputFormat = kOutputInt16;
    int mMaxChannels = 2;
    int mRate = 0;
    int mChannels = 0;
    alignas(8) uint8_t mDescription[MCRecord::kAacDescriptionSize] = {};
};

} // namespace

// The backend is chosen when the stream opens, so switching it later affects only streams opened
// after that. The two unnamed numbers are ignored.
extern "C" MCStream* open_AACin_Audio_stream_ex(MCResourceCallback callback, long, long)
{
    if (MCTesting::GetBackend() == MCTesting::Backend::Scripted)
        return MCOpenStream<ScriptedAac>(callback);
    return MCOpenStream<AVCodecAac>(callback);
}
