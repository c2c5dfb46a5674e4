/*
 * Turns an MPEG audio stream into PCM one frame at a time. DecodeStream lets FindFrame locate a
 * frame, DecodeFrame run the matching kernel on a padded copy, and then appends the output. The
 * kernel reaches the header, tables and work memory through mContext, whose rings and ring
 * positions carry over from frame to frame, so frames must be decoded in stream order or after
 * ResetSynthesis.
 */
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioHost.h"

#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioFrameHeader.h"

#include <algorithm>
#include <cstring>

namespace {

// 4810 bytes, the larger of the two CopyBytes results, so one buffer serves frames of either
// layer.
constexpr size_t kLargestCopy = 6 + CMpegAudioFrameHeader::kLayer2MaxPayloadBytes + 4;

} // namespace

CMpegAudioHost::CMpegAudioHost(const MpegAudioTables& tables, Options options)
    : mOptions(options), mWork(std::make_unique<MpegAudioWork>()), mOutput(std::make_unique<OutputBlock>())
{
    *mWork = {};
    for (auto& channel : mWork->gains)
        std::fill(std::begin(channel), std::end(channel), 1.0f);
    // The context keeps pointers to this object's header and work memory and to the caller's
    // tables, so the tables must outlive the host.
    mContext.header = &mHeader;
    mContext.tables = &tables;
    mContext.work = mWork.get();
}

bool CMpegAudioHost::FindFrame(std::span<const uint8_t> stream, size_t from, Frame& frame)
{
    // A candidate that fails moves the search on by one byte, not by its claimed length, since its
    // length may be false. Each try overwrites frame, so its contents mean something only when
    // true is returned.
    for (size_t p = from; p + 4 <= stream.size(); ++p) {
        if (stream[p] != 0xFF || !CMpegAudioFrameHeader::Parse(stream.data() + p, frame.header))
            continue;
        frame.offset = p;
        frame.bytes = CMpegAudioFrameHeader::FrameBytes(frame.header);
        if (frame.bytes >= CMpegAudioFrameHeader::HeaderBytes(frame.header) && p + frame.bytes <= stream.size())
            return true;
    }
    return false;
}

const MpegAudioKernelInfo& CMpegAudioHost::KernelFor(const MpegAudioHeader& header) const
{
    const MpegAudioChannelLayout layout = header.mode != 3 ? MpegAudioChannelLayout::Stereo
                                          : mOptions.monoToStereo ? MpegAudioChannelLayout::MonoToStereo
                                                                  : MpegAudioChannelLayout::Mono;
    return CMpegAudioKernelTable::Find(CMpegAudioFrameHeader::Layer(header), mOptions.format, layout);
}

size_t CMpegAudioHost::OutputBytes(const MpegAudioHeader& header) const
{
    const MpegAudioKernelInfo& kernel = KernelFor(header);
    return size_t(MpegAudioSlotBytes(kernel.format, kernel.layout)) *
           size_t(CMpegAudioFrameHeader::SampleFrames(header) / 32);
}

CMpegAudioHost::Outcome CMpegAudioHost::DecodeFrame(std::span<const uint8_t> frameBytes, const MpegAudioHeader& header,
                                                    uint8_t* copy, void* output)
{
    const size_t copyBytes = CMpegAudioFrameHeader::CopyBytes(header);
    const size_t used = std::min(frameBytes.size(), copyBytes);
    std::memcpy(copy, frameBytes.data(), used);
    // The zeroed tail gives a kernel that runs past the frame defined bits to read. A 417-byte
    // Layer II frame gets 4393 zero bytes.
    std::memset(copy + used, 0, copyBytes - used);

    mHeader = header;
    // Decoding starts at bit 32, or at bit 48 when a CRC follows the header; the CRC value itself
    // is not checked.
    KernelBitCursor cursor{copy, int32_t(CMpegAudioFrameHeader::HeaderBytes(header) * 8)};
    MpegAudioFrameParams params{&mContext, &cursor, output, nullptr};
    const bool decoded = KernelFor(header).entry(&params) != nullptr;

    Outcome outcome = Outcome::Decoded;
    if (!decoded)
        outcome = Outcome::Refused;
    else if (size_t(cursor.bitOffset) > used * 8)
        outcome = Outcome::Damaged;
    if (outcome != Outcome::Decoded) {
        std::memset(output, 0, OutputBytes(header));
        // Without this, samples of the rejected frame left in the rings would sound in the next
        // one.
        ResetSynthesis();
    }
    return outcome;
}

std::vector<uint8_t> CMpegAudioHost::DecodeStream(std::span<const uint8_t> stream, std::vector<Outcome>* outcomes)
{
    std::vector<uint8_t> pcm;
    std::vector<uint8_t> copy(kLargestCopy);
    uint8_t* output = mOutput->bytes;
    Frame frame;
    for (size_t from = 0; FindFrame(stream, from, frame); from = frame.offset + frame.bytes) {
        const Outcome outcome =
            DecodeFrame(stream.subspan(frame.offset, frame.bytes), frame.header, copy.data(), output);
        if (outcomes)
            outcomes->push_back(outcome);
        // A rejected frame adds its silence at full length, so later audio keeps its place in
        // time.
        pcm.insert(pcm.end(), output, output + OutputBytes(frame.header));
    }
    return pcm;
}

void CMpegAudioHost::ResetSynthesis()
{
    std::memset(mWork->rings, 0, sizeof mWork->rings);
    mContext.ringPositions[0] = mContext.ringPositions[1] = 0;
}
