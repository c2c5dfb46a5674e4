/*
 * Cuts the byte stream of a capture chip into video frames and audio blocks. Data comes in pieces,
 * and a packet whose payload runs past the end of one is finished by the next call, because
 * progress lives in the video and audio parse states and not in the handle. PacketParser finds the
 * packets, writes picture lines straight into the caller's video buffer and stages the audio.
 * KX200_ParseChunk then fills audio gaps, delivers a full audio block, substitutes missing frames
 * and raises the format-change flag. Creating the parser sets the sizes; a reset returns it to
 * searching for packets.
 */
#include "engine/usb/KX200_Parser.h"

#include "platform/posix/PosixStreamingCopy.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Set in frameFlags from the first header without blanking to the next one with it.
constexpr int32_t kInsideField = 1;
constexpr int32_t kNoDestination = 2;
constexpr uint8_t kFieldBit = 0x40;
constexpr uint8_t kBlankingBit = 0x20;
// A measured packet longer than this is not a video packet; the parser
// gives up the measurement instead of growing the length without bound.
constexpr int32_t kMaxPacketLength = 1 << 24;

// Lives for one KX200_ParseChunk call and refers to the caller's states, so whatever must outlast
// the call belongs in v or a.
struct PacketParser {
    KX200_VideoParseState& v;
    KX200_AudioParseState& a;
    uint8_t* videoBuffer;
    KX200_ParseOutputs& out;
    // L is the bytes of one picture line, two per pixel, and F those of the whole frame: 720 by
    // 480 gives 1440 and 691200.
    int64_t L;
    int64_t F;
    bool damage = false;

    bool InsideField() const { return (v.frameFlags & kInsideField) != 0; }

    void CopyLine(const uint8_t* src, int64_t count)
    {
        // Lines that would fall outside the frame, after its end or before
        // its start (a field placed above the frame), are dropped.
        // The frame is read next by another thread, long after the cache
        // has let it go: streamed, its lines are not fetched to be written.
        if (v.writePosition >= 0 && v.writePosition + count <= F) {
            PosixCopyStreaming(videoBuffer + v.writePosition, src, static_cast<size_t>(count));
            v.writePosition += count;
        }
    }

    // Hands audio bytes over; words counts the packet's header word when the
    // packet begins in this data.
    void TakeAudio(const uint8_t* src, int32_t count, int32_t words)
    {
        // The piece that brings the count to zero is still dropped whole: with 3 words left, a
        // 5-word piece ends the discard but none of it is staged.
        if (a.discardWords > 0) {
            a.discardWords = std::max(0, a.discardWords - words);
            return;
        }
        // All or nothing: a piece that does not fit the staging area is dropped, not cut.
        if (count <= 0 || a.stagedBytes + count > KX200_AudioParseState::kAreaBytes)
            return;
        std::memcpy(a.staging + a.stagedBytes, src, static_cast<size_t>(count));
        a.stagedBytes += count;
    }

    // Shared by the short-field and short-frame rules.
    void ShortRule(int64_t w, int32_t& lastShort, int32_t& repeats)
    {
        // A short size counts as damage the first time and for three repeats, then passes as
        // normal: five frames of 1000 bytes give damage four times. Size 0 is damage every time.
        // Another short size restarts the count; a full frame does not, as it never gets here.
        if (w != 0 && w == lastShort) {
            if (repeats < 3) {
                ++repeats;
                damage = true;
            }
        } else {
            lastShort = static_cast<int32_t>(w);
            repeats = 0;
            damage = true;
        }
    }

    void AudioHeader(int32_t words)
    {
        int32_t& h = v.headerHistory;
        // The history has two bits per header, the newest lowest: 2 marks an audio packet, 1 is
        // added when it has more than three words.
        h |= 2;
        if (words > 3)
            h |= 1;
        // Counts up at the second of two audio packets in a row after a header that was not audio,
        // if either has more than three words: other, 4 words, 2 words gives binary 001110, which
        // passes. A lone packet of up to three words counts down. At the limit the counter sticks
        // until a reset or KX200_PrepareAudioCapture clears it.
        if ((h & 0x3A) == 0x0A && (h & 5) != 0) {
            if (v.audioPatternCounter != kKX200AudioPatternLimit)
                ++v.audioPatternCounter;
        } else if ((h & 0xF) == 2) {
            if (v.audioPatternCounter != 0 && v.audioPatternCounter != kKX200AudioPatternLimit)
                --v.audioPatternCounter;
        }
    }

    void FieldStart(uint8_t flags)
    {
        v.fieldHistory = static_cast<uint8_t>((v.fieldHistory << 1) | ((flags & kFieldBit) ? 1 : 0));
        // The last eight field bits, newest lowest: all equal means progressive, strictly
        // alternating means interlaced.
        switch (v.fieldHistory) {
        case 0x00:
        case 0xFF:
            v.writePosition = 0;
            v.fieldOffset = 0;
            break;
        case 0xAA:
            // One line above the frame, because VideoHeader adds fieldOffset before each line:
            // with L at 1440 the lines land at 0, 2880, 5760.
            v.writePosition = -L;
            v.fieldOffset = static_cast<int32_t>(L);
            break;
        case 0x55:
            // The other field takes the lines between: 1440, 4320, 7200.
            v.writePosition = 0;
            v.fieldOffset = static_cast<int32_t>(L);
            break;
        default:
            // Takes back the offset that the first line will add, so under a mixed history the
            // field goes on where the last one stopped.
            v.writePosition -= v.fieldOffset;
            break;
        }
        v.lineRemainder = 0;
        v.frameFlags |= kInsideField;
    }

    void FieldEnd()
    {
        // A progressive frame ends with each field, an interlaced one only with its second field,
        // 0x55. A mixed history completes nothing.
        switch (v.fieldHistory) {
        case 0x00:
        case 0xFF:
        case 0x55: {
            // Skipped line remainders can carry the write position past
            // the frame; the frame never holds more than F bytes.
            int64_t size = std::clamp<int64_t>(v.writePosition, 0, F);
            ++v.frameCounter;
            out.sizes[0] = static_cast<uint64_t>(size);
            out.counters[0] = static_cast<uint64_t>(static_cast<uint32_t>(v.frameCounter));
            out.completed[0] = 1;
            if (size < F)
                ShortRule(size, v.lastShortFrame, v.shortFrameRepeats);
            break;
        }
        case 0xAA:
            if (v.writePosition < F - L)
                ShortRule(v.writePosition, v.lastShortField, v.shortFieldRepeats);
            break;
        default:
            break;
        }
        v.frameFlags &= ~kInsideField;
    }

    // The packet parser over one piece of data.
    void KX200_ParsePackets(const uint8_t* p, size_t length)
    {
        int64_t n = static_cast<int64_t>(length);

        // Left-over payload goes first, since its bytes could pass for a header. At most one of
        // the two remainders is above zero, as a piece can end inside one packet only.
        if (v.audioBytesToCome > 0) {
            int64_t k = std::min<int64_t>(v.audioBytesToCome, n);
            TakeAudio(p, static_cast<int32_t>(k), static_cast<int32_t>(k / 4));
            p += k;
            n -= k;
            v.audioBytesToCome -= static_cast<int32_t>(k);
        }
        if (v.videoBytesToCome > 0) {
            int64_t k = std::min<int64_t>(v.videoBytesToCome, n);
            if (InsideField() && videoBuffer) {
                int64_t m = std::min<int64_t>(k, v.lineRemainder);
                v.lineRemainder -= static_cast<int32_t>(m);
                CopyLine(p, m);
            }
            p += k;
            n -= k;
            v.videoBytesToCome -= static_cast<int32_t>(k);
        }

        while (n >= 4) {
            bool header = p[0] == 0xFF && p[1] == 0x00;
            if (header)
                v.headerHistory <<= 2;
            if (header && p[2] == 0xFF) {
                int32_t words = p[3];
                AudioHeader(words);
                int64_t P = 4 * static_cast<int64_t>(words) + 4;
                // Six words make a packet of 28 bytes. With 16 left, 12 payload bytes are taken
                // now, counted as 4 words with the header, and the other 12 come with the next
                // piece as 3 words.
                if (P >= n) {
                    v.audioBytesToCome = static_cast<int32_t>(P - n);
                    if (n >= 5)
                        TakeAudio(p + 4, static_cast<int32_t>(n - 4), static_cast<int32_t>((n - 4) / 4) + 1);
                    return;
                }
                TakeAudio(p + 4, 4 * words, words + 1);
                p += P;
                n -= P;
                continue;
            }
            if (header && p[2] == 0x00) {
                VideoHeader(p, n);
                continue;
            }
            // Not a header.
            if (v.syncPending) {
                // The measured length did not lead to a header, so it is given up. p stays put:
                // the same four bytes are read again as unsynchronised data, and the next video
                // header starts a new measurement.
                v.syncPending = 0;
                v.headerSeen = 0;
                if (InsideField())
                    damage = true;
                continue;
            }
            // Measures from one video header to the next: 1440 payload bytes give 4 + 1440 = 1444.
            // Audio packets in between are stepped over above and do not add to it.
            if (v.headerSeen) {
                if (v.packetLength >= kMaxPacketLength)
                    v.headerSeen = 0;
                else
                    v.packetLength += 4;
            }
            p += 4;
            n -= 4;
        }
    }

    void VideoHeader(const uint8_t*& p, int64_t& n)
    {
        uint8_t flags = p[3];
        if (!v.syncPending && !v.headerSeen) {
            // The first header after a loss of synchronisation is only measured.
            v.lastFlags = flags;
            v.headerSeen = 1;
            v.videoBytesToCome = 0;
            v.packetLength = 4;
            p += 4;
            n -= 4;
            return;
        }
        // The second video header ends the measurement; from here on packets are stepped over by
        // that length while headers keep turning up where expected.
        if (!v.syncPending)
            v.syncPending = 1;

        bool blanking = (flags & kBlankingBit) != 0;
        bool lastBlanking = (v.lastFlags & kBlankingBit) != 0;
        // A field starts where the blanking bit falls, and that packet already carries its first
        // line. It ends where the bit rises, and that packet is not copied.
        if (!blanking && lastBlanking)
            FieldStart(flags);
        bool copy = false;
        if (InsideField()) {
            if (!videoBuffer)
                v.frameFlags |= kNoDestination;
            if (blanking && !lastBlanking)
                FieldEnd();
            else
                copy = true;
        }

        // A packet is at least its header, or the parser would stand still.
        int64_t taken = std::max<int64_t>(v.packetLength, 4);
        // With a packet of 1444 bytes, 504 left and L at 1440, 500 payload bytes are copied now;
        // 940 are noted both as bytes to come and as line remainder.
        if (taken > n) {
            v.videoBytesToCome = static_cast<int32_t>(taken - n);
            taken = n;
        }
        v.lastFlags = flags;

        if (copy && InsideField() && videoBuffer) {
            // The previous line came up short. Skipping its missing bytes keeps this one at the
            // start of its row; the hole keeps what the buffer held.
            if (v.lineRemainder > 0) {
                v.writePosition += v.lineRemainder;
                v.lineRemainder = 0;
            }
            if (v.writePosition + v.fieldOffset <= F)
                v.writePosition += v.fieldOffset;
            int64_t payload = taken - 4;
            // Payload beyond L is cropped, so a long packet cannot run into the next row.
            if (payload < L)
                v.lineRemainder = static_cast<int32_t>(L - payload);
            else
                payload = L;
            CopyLine(p + 4, payload);
        }
        p += taken;
        n -= taken;
    }
};

// One piece of data on the given parse states: the packets, then audio gaps,
// the audio block, missing frames and the format-change flag.
int32_t KX200_ParseChunk(KX200_ChipContext& context, KX200_VideoParseState& video, KX200_AudioParseState& audio,
                         const uint8_t* data, size_t length, uint8_t* videoBuffer, uint8_t* audioBuffer,
                         KX200_ParseOutputs& outputs)
{
    PacketParser parser{video, audio, videoBuffer, outputs, 2 * static_cast<int64_t>(video.width), 0, false};
    parser.F = static_cast<int64_t>(video.height) * parser.L;

    int32_t s0 = audio.stagedBytes;
    if (data && length > 0)
        parser.KX200_ParsePackets(data, length);
    int32_t s1 = audio.stagedBytes;
    // Once for all lines of the piece, before the caller learns from the outputs that a frame is
    // complete.
    PosixStreamingCopiesDone();

    // Audio gaps: count the frames that should have come, and once a gap is
    // seen fill calls without audio with silence.
    if (audio.discardWords == 0) {
        const int32_t rate = audio.nominalRate;
        int32_t frames = (s1 - s0) / 4;
        // Each call stands for 1/8000 second. At a rate of 48000, a call without audio adds 48000
        // and six frames of four bytes take it off again, so no fractions are lost.
        audio.deficit += rate - 8000 * frames;
        if (audio.deficit < -16 * rate)
            audio.deficit = 0;
        if (audio.deficit > 16 * rate)
            audio.gap = 1;
        if (frames > 0) {
            if (audio.deficit > 8 * rate)
                audio.deficit = 0;
            audio.gap = 0;
        } else if (audio.gap) {
            // At 48000, the 17th empty call from zero passes the limit and yields 17 * 48000 /
            // 8000 = 102 silent frames; each further empty call yields 6.
            int32_t silent = audio.deficit / 8000;
            audio.deficit %= 8000;
            if (silent > 0 && s1 + 4 * silent <= KX200_AudioParseState::kAreaBytes) {
                std::memset(audio.staging + s1, 0, static_cast<size_t>(4 * silent));
                audio.stagedBytes = s1 + 4 * silent;
            }
        }
    }

    // Audio block. The samples that arrived always go out, whatever the
    // input rate, so a block never repeats an earlier one.
    if (audioBuffer) {
        // At most one block leaves per call and the rest stays staged: with a block size of 1024,
        // 1000 filled and 40 staged, 24 complete the block and 16 wait. The caller's buffer must
        // hold blockSize bytes.
        int32_t move = std::min(audio.stagedBytes, audio.blockSize - audio.blockFill);
        if (move > 0) {
            std::memcpy(audio.block + audio.blockFill, audio.staging, static_cast<size_t>(move));
            std::memmove(audio.staging, audio.staging + move, static_cast<size_t>(audio.stagedBytes - move));
            audio.blockFill += move;
            audio.stagedBytes -= move;
        }
        if (audio.blockFill >= audio.blockSize) {
            std::memcpy(audioBuffer, audio.block, static_cast<size_t>(audio.blockSize));
            outputs.sizes[1] = static_cast<uint64_t>(audio.blockSize);
            outputs.counters[1] = 0;
            outputs.completed[1] = 1;
            audio.deliveryMark = 0;
            audio.blockFill = 0;
        }
    }

    // Missing frames: count calls without a frame and report substitutes.
    if (outputs.completed[0]) {
        // Real frames build up credit that delays the first substitute; the lower limit keeps a
        // long good run from building it without bound.
        video.missingFrameTimer -= 7990;
        if (video.missingFrameTimer < -10240)
            video.missingFrameTimer = 0;
        video.missingFrameState = 0;
    } else {
        video.missingFrameTimer += 10;
        // From zero, the first substitute comes at the 1025th call without a frame (10250). That
        // leaves 2260, so the next follows after 574 calls, and later ones after 799 each.
        if (video.missingFrameTimer > 10240 || (video.missingFrameState && video.missingFrameTimer >= 8000)) {
            video.missingFrameState = 1;
            video.missingFrameTimer -= 7990;
            ++video.frameCounter;
            outputs.sizes[0] = kKX200SubstituteFrameSize;
            outputs.counters[0] = static_cast<uint64_t>(static_cast<uint32_t>(video.frameCounter));
            outputs.completed[0] = 1;
            parser.damage = false;
        }
    }
    // Covers this call only, frame or no frame: damage found in an earlier piece is not repeated
    // when the frame completes.
    outputs.damaged[0] = parser.damage;

    // Raised only from 0, so a state that the receiver has already moved on is not overwritten.
    if (video.audioPatternCounter == kKX200AudioPatternLimit && context.receiver &&
        context.receiver->formatChangeState == 0)
        context.receiver->formatChangeState = 1;
    return 0;
}

} // namespace

// The caller owns the handle and frees it with KX200_ParserDestroy. The context is only pointed to
// and must outlive it. Height comes before width, and the parse progress is not reset here.
KX200_ParserHandle* KX200_ParserCreate(KX200_ChipContext* context, int32_t height, int32_t width,
                                       int32_t audioBlockSize)
{
    auto* handle = new KX200_ParserHandle{context};
    // The block is assembled in the 8192-byte block area; a block needs at
    // least one stereo frame.
    context->audioParse.blockSize = std::clamp(audioBlockSize, 4, KX200_AudioParseState::kAreaBytes);
    context->audioParse.nominalRate = kKX200NominalAudioRate;
    context->videoParse.width = std::max(width, 0);
    context->videoParse.height = std::max(height, 0);
    return handle;
}

void KX200_ParserDestroy(KX200_ParserHandle* handle)
{
    delete handle;
}

int32_t KX200_ParseStream(KX200_ParserHandle* handle, const uint8_t* data, size_t length, uint8_t* videoBuffer,
                          uint8_t* audioBuffer, KX200_ParseOutputs& outputs)
{
    KX200_ChipContext& context = *handle->context;
    return KX200_ParseStreamWithStates(handle, context.videoParse, context.audioParse, data, length, videoBuffer,
                                       audioBuffer, outputs);
}

// Sizes, rate and progress come from the states passed in, so the caller must have set them; the
// handle's context still receives the format-change flag.
int32_t KX200_ParseStreamWithStates(KX200_ParserHandle* handle, KX200_VideoParseState& video,
                                    KX200_AudioParseState& audio, const uint8_t* data, size_t length,
                                    uint8_t* videoBuffer, uint8_t* audioBuffer, KX200_ParseOutputs& outputs)
{
    // Cleared on each call, so results not read before the next call are lost.
    outputs = KX200_ParseOutputs{};
    return KX200_ParseChunk(*handle->context, video, audio, data, length, videoBuffer, audioBuffer, outputs);
}

// Sizes, block fill and the frame counter are left alone, so frame numbers run on across a reset.
void KX200_ResetParseState(KX200_ChipContext& context)
{
    KX200_VideoParseState& v = context.videoParse;
    v.frameFlags = 0;
    v.syncPending = 0;
    v.headerSeen = 0;
    v.videoBytesToCome = 0;
    v.audioBytesToCome = 0;
    v.packetLength = 0;
    v.lastShortFrame = 0;
    v.lastShortField = 0;
    v.shortFrameRepeats = 0;
    v.shortFieldRepeats = 0;
    v.lineRemainder = 0;
    v.headerHistory = 0;
    v.audioPatternCounter = 0;
    v.missingFrameTimer = 0;
    v.missingFrameState = 0;
    v.lastFlags = 0x00;
    // Matches none of the known patterns, so no frame completes at once: fields with bit 0 need
    // six starts (0x98, 0x30, 0x60, 0xC0, 0x80, 0x00).
    v.fieldHistory = 0xCC;
    KX200_AudioParseState& a = context.audioParse;
    a.discardWords = 0;
    a.stagedBytes = 0;
    a.deficit = 0;
    a.gap = 0;
    if (context.receiver)
        context.receiver->formatChangeState = 0;
}

void KX200_PrepareAudioCapture(KX200_ChipContext& context)
{
    // Counts header words too. While it runs, the gap count rests, so the discarded audio is not
    // replaced by silence.
    context.audioParse.discardWords = kKX200AudioDiscardWords;
    context.videoParse.audioPatternCounter = 0;
}
