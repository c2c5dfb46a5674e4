// The AAC encoder: interleaved 16-bit samples in, one ADTS frame of 1024
// samples per request, confirmation and time information through the output
// stream's callbacks, all inside PutBytes (and Done) on the caller's thread.
// Backends: libavcodec's native aac encoder, or scripted frames for tests.

#include "platform/lazylibs/LazyAVCodec.h"
#include "platform/mainconcept/MCCodecLibrary.h"
#include "platform/mainconcept/MCAVCodecLog.h"
#include "platform/mainconcept/MCRecordBytes.h"
#include "platform/mainconcept/MCTestingState.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

using namespace MCRecordBytes;

namespace {

// Samples per channel in one AAC LC frame. At 48000 Hz a frame lasts 1024 * 27000000 / 48000 =
// 576000 ticks of kClock.
constexpr int kFrameSamples = 1024;
constexpr int64_t kClock = 27000000;

// Kilobits per second of the bit-rate codes 1 to 31.
const int kBitrates[32] = {0,   6,   7,   8,   10,  12,  14,  16,  20,  24,  28,  32,  40,  48,  56, 64,
                           80,  96,  112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1024};
// The position in this table is the sampling frequency index that EmitAdts writes into the header,
// so the order is part of the stream format. RateIndex loops over exactly these 13 entries, and a
// change of length has to be made there too.
const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

int RateIndex(int rate)
{
    for (int i = 0; i < 13; ++i)
        if (kRates[i] == rate)
            return i;
    return -1;
}

// State of one encoder, created by fhgAacOutAudioNew, tied to an output stream by Init and deleted
// by Free. The context, frame and packet are owned here; they stay null in a scripted instance and
// are null again after CloseCodec, and a null context is how PutBytes and Done see that no codec
// is open. The output record belongs to the caller and has to outlive every call that can emit a
// frame.
struct Encoder {
    uint8_t settings[kMCAacEncoderSettingsSize] = {};
    int rate = 0;
    int channels = 0;
    bool scripted = false;
    MCTesting::AacEncoderScript script;
    void* output = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<int16_t> pending; // interleaved samples short of a frame
    // Frames handed to Emit, from which the time of the next one is computed. framesIn can run
    // ahead of it while the codec or the script holds frames back.
    int64_t framesOut = 0;
    int64_t startTime = 0;
    int64_t framesIn = 0;
    std::deque<std::vector<uint8_t>> held; // scripted frames held back
};

// One frame through the output stream: request, copy, confirm, time.
void Emit(Encoder& encoder, const uint8_t* bytes, uint32_t size)
{
    if (encoder.output == nullptr)
        return;
    // The callbacks are read from the caller's record by byte offset for each frame, and each of
    // the three may be null independently of the others.
    auto request = Get<MCOutputRequest>(encoder.output, MCRecord::kOutRequest);
    auto confirm = Get<MCOutputConfirm>(encoder.output, MCRecord::kOutConfirm);
    auto aux = Get<MCOutputAuxInfo>(encoder.output, MCRecord::kOutAuxInfo);
    uint8_t* target = request != nullptr ? request(encoder.output, size) : nullptr;
    if (target != nullptr) {
        std::memcpy(target, bytes, size);
        if (confirm != nullptr)
            confirm(encoder.output, size);
    }
    // Computed from the total frame count, so rounding does not add up. At 44100 Hz frame 1 is at
    // 626938 and frame 2 at 1253877, not at twice 626938. The multiplication has to come before
    // the division.
    int64_t info[2] = {0, encoder.startTime + encoder.framesOut * kFrameSamples * kClock / encoder.rate};
    // Counted even when the request gave no buffer, so later frames keep their place in time.
    ++encoder.framesOut;
    if (aux != nullptr)
        aux(encoder.output, 0, kMCAacAuxFrameTime, info, sizeof info);
}

// ADTS header (7 bytes, no CRC) for AAC LC in front of a payload.
void EmitAdts(Encoder& encoder, const uint8_t* payload, int size)
{
    const int length = size + 7;
    // The header's length field has 13 bits and counts the header itself, so 8191 is the largest
    // frame it can describe.
    if (length > 8191)
        return;
    std::vector<uint8_t> frame(static_cast<size_t>(length));
    const int rateIndex = RateIndex(encoder.rate);
    const int profile = 1; // LC, as object type minus 1
    frame[0] = 0xFF;
    frame[1] = 0xF1;
    // For 48000 Hz stereo the rate index is 3, which gives 0x40 | 0x0C = 0x4C here. The channel
    // number is split: its top bit goes into this byte and its low two bits into the next.
    frame[2] = static_cast<uint8_t>(profile << 6 | rateIndex << 2 | (encoder.channels >> 2 & 1));
    frame[3] = static_cast<uint8_t>((encoder.channels & 3) << 6 | length >> 11);
    // The 13 length bits are spread over three bytes: 2, then 8, then 3. A payload of 200 bytes
    // gives length 207, stored as 0, 25 and 7, since 25 * 8 + 7 = 207.
    frame[4] = static_cast<uint8_t>(length >> 3 & 0xFF);
    frame[5] = static_cast<uint8_t>((length & 7) << 5 | 0x1F);
    // The five low bits here and the six high bits of the next byte are the buffer fullness, all
    // ones for a variable rate. The two zero bits at the end of the header mean one AAC block per
    // frame.
    frame[6] = 0xFC;
    std::memcpy(frame.data() + 7, payload, static_cast<size_t>(size));
    Emit(encoder, frame.data(), static_cast<uint32_t>(length));
}

// Empties the codec after each send. One input frame may yield no packet or several, and the loop
// ends at the first nonzero result, whether the codec wants more input or has reached its end.
void ReceivePackets(Encoder& encoder)
{
    while (LazyAVCodec::avcodec_receive_packet(encoder.context, encoder.packet) == 0) {
        EmitAdts(encoder, encoder.packet->data, encoder.packet->size);
        LazyAVCodec::av_packet_unref(encoder.packet);
    }
}

// Takes exactly kFrameSamples * channels interleaved values; the caller guarantees that many are
// readable. False means the codec path failed; the scripted path always succeeds.
bool EncodeFrame(Encoder& encoder, const int16_t* samples)
{
    if (encoder.scripted) {
        // Each scripted frame is filled with its own input number modulo 256, so a test can tell
        // frames apart and check their order.
        std::vector<uint8_t> bytes(encoder.script.frameBytes, static_cast<uint8_t>(encoder.framesIn));
        ++encoder.framesIn;
        encoder.held.push_back(bytes);
        // With heldFrames 2, the first two calls emit nothing and the third emits frame 0, which
        // imitates codec delay. Done releases the rest.
        while (static_cast<int>(encoder.held.size()) > encoder.script.heldFrames) {
            Emit(encoder, encoder.held.front().data(), static_cast<uint32_t>(encoder.held.front().size()));
            encoder.held.pop_front();
        }
        return true;
    }
    // The codec may still hold a reference to the buffer of the previous frame; writing into it
    // directly could change samples not yet encoded.
    if (av_frame_make_writable(encoder.frame) < 0)
        return false;
    // Splits the interleaved samples into one float plane per channel, as AV_SAMPLE_FMT_FLTP
    // requires. In stereo, sample 5 of channel 1 is samples[11]. Dividing by 32768 maps -32768 to
    // -1.0 and keeps 32767 just below 1.0.
    for (int channel = 0; channel < encoder.channels; ++channel) {
        auto* plane = reinterpret_cast<float*>(encoder.frame->data[channel]);
        for (int i = 0; i < kFrameSamples; ++i)
            plane[i] = static_cast<float>(samples[i * encoder.channels + channel]) / 32768.0f;
    }
    // Counted in samples, which matches the 1/rate time base set in Init.
    encoder.frame->pts = encoder.framesIn * kFrameSamples;
    ++encoder.framesIn;
    if (LazyAVCodec::avcodec_send_frame(encoder.context, encoder.frame) < 0)
        return false;
    ReceivePackets(encoder);
    return true;
}

// Frees and nulls the three codec objects. Null members are accepted, so it also serves after a
// partly failed Init and when called twice.
void CloseCodec(Encoder& encoder)
{
    LazyAVCodec::avcodec_free_context(&encoder.context);
    av_frame_free(&encoder.frame);
    LazyAVCodec::av_packet_free(&encoder.packet);
}

} // namespace

extern "C" {

// Clears the whole record first, so the start time is 0, then sets stereo and code 19, which is
// 128 kbit/s in kBitrates.
int32_t fhgAacOutAudioDefaults(void* settings, int32_t)
{
    if (settings == nullptr)
        return 1;
    std::memset(settings, 0, kMCAacEncoderSettingsSize);
    Put<int32_t>(settings, MCRecord::kEncChannels, 2);
    Put<int32_t>(settings, MCRecord::kEncBitrateCode, 19);
    Put<int32_t>(settings, MCRecord::kEncClock, static_cast<int32_t>(kClock));
    return 0;
}

// A nonzero scripted status wins over the real checks; with status 0 the scripted backend goes
// through them as well. The result tells the cause: 1 for no settings, 2 for channels or bit-rate
// code out of range, 3 for a rate not in kRates.
int32_t fhgAacOutAudioChkSettings(void*, void* settings, int32_t, int32_t sampleRate, int32_t, int32_t)
{
    if (MCTesting::GetBackend() == MCTesting::Backend::Scripted) {
        MCTestingState::LogAacEncoder([&](MCTesting::AacEncoderLog& log) { log.lastCheckRate = sampleRate; });
        const int32_t status = MCTestingState::AacEncoderScript().checkStatus;
        if (status != 0)
            return status;
    }
    if (settings == nullptr)
        return 1;
    const int32_t channels = Get<int32_t>(settings, MCRecord::kEncChannels);
    const int32_t code = Get<int32_t>(settings, MCRecord::kEncBitrateCode);
    if (channels < 1 || channels > 8 || code < 1 || code > 31)
        return 2;
    if (RateIndex(sampleRate) < 0)
        return 3;
    return 0;
}

// Copies the settings record, so the caller's block is not needed afterwards; it must hold
// kMCAacEncoderSettingsSize bytes. No codec is opened until Init.
void* fhgAacOutAudioNew(void*, void* settings, int32_t, int32_t, int32_t sampleRate)
{
    if (settings == nullptr || RateIndex(sampleRate) < 0)
        return nullptr;
    const bool scripted = MCTesting::GetBackend() == MCTesting::Backend::Scripted;
    MCTesting::AacEncoderScript script;
    if (scripted) {
        script = MCTestingState::AacEncoderScript();
        const auto* bytes = static_cast<const uint8_t*>(settings);
        std::vector<uint8_t> copy(bytes, bytes + kMCAacEncoderSettingsSize);
        // Logged before newFails is looked at, so a scripted failure still counts as an attempt.
        MCTestingState::LogAacEncoder([&](MCTesting::AacEncoderLog& log) {
            ++log.news;
            log.settings.push_back(copy);
        });
        if (script.newFails)
            return nullptr;
    }
    auto* encoder = new Encoder;
    std::memcpy(encoder->settings, settings, kMCAacEncoderSettingsSize);
    encoder->rate = sampleRate;
    encoder->channels = Get<int32_t>(settings, MCRecord::kEncChannels);
    encoder->startTime = Get<int64_t>(settings, MCRecord::kEncStartTime);
    encoder->scripted = scripted;
    encoder->script = script;
    // Eight is also the number of plane pointers in AVFrame's data array, which EncodeFrame
    // indexes by channel.
    if (encoder->channels < 1 || encoder->channels > 8) {
        delete encoder;
        return nullptr;
    }
    return encoder;
}

// Has to succeed before PutBytes is of use. Each failure after the first allocation closes the
// codec again, which leaves the context null.
int32_t fhgAacOutAudioInit(void* instance, void* outputStream)
{
    auto* encoder = static_cast<Encoder*>(instance);
    if (encoder == nullptr || outputStream == nullptr)
        return 1;
    encoder->output = outputStream;
    if (encoder->scripted)
        return encoder->script.initStatus;
    MCQuietAVCodecLog();
    const AVCodec* codec = LazyAVCodec::avcodec_find_encoder_by_name("aac");
    if (codec == nullptr)
        return 2;
    // Releases what an earlier Init may have left, so a repeated call does not leak.
    CloseCodec(*encoder);
    encoder->context = LazyAVCodec::avcodec_alloc_context3(codec);
    encoder->frame = av_frame_alloc();
    encoder->packet = LazyAVCodec::av_packet_alloc();
    if (encoder->context == nullptr || encoder->frame == nullptr || encoder->packet == nullptr) {
        CloseCodec(*encoder);
        return 3;
    }
    const int32_t code = Get<int32_t>(encoder->settings, MCRecord::kEncBitrateCode);
    AVCodecContext* context = encoder->context;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = encoder->rate;
    av_channel_layout_default(&context->ch_layout, encoder->channels);
    // Bit-rate codes outside 1 to 31 fall back to code 19, because New does not check them.
    context->bit_rate = static_cast<int64_t>(kBitrates[code >= 1 && code <= 31 ? code : 19]) * 1000;
    context->time_base = AVRational{1, encoder->rate};
    if (LazyAVCodec::avcodec_open2(context, codec, nullptr) != 0) {
        CloseCodec(*encoder);
        return 4;
    }
    // Format, sample count and channel layout must be set before av_frame_get_buffer, which sizes
    // the planes from them.
    encoder->frame->format = AV_SAMPLE_FMT_FLTP;
    encoder->frame->nb_samples = kFrameSamples;
    encoder->frame->sample_rate = encoder->rate;
    av_channel_layout_copy(&encoder->frame->ch_layout, &context->ch_layout);
    if (av_frame_get_buffer(encoder->frame, 0) < 0) {
        CloseCodec(*encoder);
        return 3;
    }
    return 0;
}

// Joins the new samples to those left over and encodes as many whole frames as there are. In
// stereo a frame is 2048 values or 4096 bytes, so 10000 bytes give two frames and leave 904 values
// pending.
int32_t fhgAacOutAudioPutBytes(void* instance, const uint8_t* samples, uint32_t size)
{
    auto* encoder = static_cast<Encoder*>(instance);
    if (encoder == nullptr || encoder->output == nullptr || (samples == nullptr && size > 0))
        return 1;
    if (encoder->scripted) {
        MCTestingState::LogAacEncoder([size](MCTesting::AacEncoderLog& log) { log.puts.push_back(size); });
        if (encoder->script.putStatus != 0)
            return encoder->script.putStatus;
    } else if (encoder->context == nullptr) {
        return 2;
    }
    const size_t count = size / sizeof(int16_t);
    const size_t old = encoder->pending.size();
    encoder->pending.resize(old + count);
    if (count > 0)
        std::memcpy(encoder->pending.data() + old, samples, count * sizeof(int16_t));
    const size_t frame = static_cast<size_t>(kFrameSamples) * encoder->channels;
    size_t at = 0;
    for (; encoder->pending.size() - at >= frame; at += frame)
        if (!EncodeFrame(*encoder, encoder->pending.data() + at))
            return 3;
    // Removed once after the loop, because EncodeFrame reads from pointers into this vector.
    encoder->pending.erase(encoder->pending.begin(), encoder->pending.begin() + static_cast<ptrdiff_t>(at));
    return 0;
}

// Flushes the delayed frames and closes the codec, so a later PutBytes on a codec instance returns
// 2 until Init runs again. A scripted instance emits its held frames in order instead.
int32_t fhgAacOutAudioDone(void* instance, int32_t)
{
    auto* encoder = static_cast<Encoder*>(instance);
    if (encoder == nullptr)
        return 1;
    if (encoder->scripted) {
        MCTestingState::LogAacEncoder([](MCTesting::AacEncoderLog& log) { ++log.dones; });
        while (!encoder->held.empty()) {
            Emit(*encoder, encoder->held.front().data(), static_cast<uint32_t>(encoder->held.front().size()));
            encoder->held.pop_front();
        }
        return 0;
    }
    if (encoder->context == nullptr)
        return 2;
    // The samples short of a frame go out padded with silence.
    if (!encoder->pending.empty()) {
        encoder->pending.resize(static_cast<size_t>(kFrameSamples) * encoder->channels, 0);
        EncodeFrame(*encoder, encoder->pending.data());
        encoder->pending.clear();
    }
    // A null frame starts the codec's drain; the packets it was still holding then come out
    // through the usual path.
    if (LazyAVCodec::avcodec_send_frame(encoder->context, nullptr) == 0)
        ReceivePackets(*encoder);
    CloseCodec(*encoder);
    return 0;
}

// Emits nothing: frames still held or pending are dropped unless Done ran before. Null is
// accepted.
void fhgAacOutAudioFree(void* instance)
{
    auto* encoder = static_cast<Encoder*>(instance);
    if (encoder == nullptr)
        return;
    if (encoder->scripted)
        MCTestingState::LogAacEncoder([](MCTesting::AacEncoderLog& log) { ++log.frees; });
    CloseCodec(*encoder);
    delete encoder;
}

} // extern "C"
