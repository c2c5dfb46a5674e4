/*
 * Writes samples through the inherited socket and adds a WAV header whenever it is flushed. The
 * constructor settles the declared format, reserves 44 bytes and caps the length so that the
 * header's 32-bit sizes can hold it. DoFlush rebuilds the whole header from the current traits and
 * the highest frame reached, so each flush replaces the previous one.
 */
#include "portable-core/sockets/endpoints/CWAVSoundOutputSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/endpoints/SoundFileHeaders.h"
#include "portable-core/sound/CSampleType.h"

namespace {

constexpr uint32_t kWAVHeaderOverhead = 36;

// The format the writer declares: native little-endian samples.
CSoundTraits MappedTraits(const CSoundTraits& traits)
{
    int format = 0;
    // Swapped types map to their plain counterparts of the same width; types not listed, such as
    // float, throw.
    switch (traits.GetSampleType().GetID()) {
    case kSampleType16:
    case kSampleType16Swapped: format = kSampleType16; break;
    case kSampleType24:
    case kSampleType24Swapped: format = kSampleType24; break;
    case kSampleType32:
    case kSampleType32Swapped: format = kSampleType32; break;
    default: NoxThrowIfFailed(kSocketParameterError);
    }
    return CSoundTraits(format, traits.GetChannelCount(), traits.GetSampleRate());
}

void PutLe32(unsigned char* p, uint32_t v)
{
    // Lowest byte first, whatever the host's byte order: 44100 becomes 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutLe16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

CWAVSoundOutputSocket::CWAVSoundOutputSocket(const CCountedPtr<CDataPushSocket>& sink, const CSoundTraits& traits,
                                             bool flushEachWrite)
    : CSoundFileOutputSocket(sink, MappedTraits(traits), 44, flushEachWrite)
{
    // The header is written as bytes.
    if (mSink && mSink->mFrameSize != 1)
        NoxThrowIfFailed(kSocketParameterError);
    // For 4-byte frames the limit is (4294967295 - 36) / 4 = 1073741814 frames, so the data size
    // plus 36 still fits in 32 bits.
    mFrameLimit = sound_file_headers::FrameLimitFor(mFrameSize, kWAVHeaderOverhead);
}

CWAVSoundOutputSocket::~CWAVSoundOutputSocket()
{
    // The final header has to be written here, because in the base destructor the call would no
    // longer reach this class's DoFlush.
    FlushQuietly();
}

int CWAVSoundOutputSocket::DoFlush(bool final)
{
    if (!mSink)
        return kSocketStateError;
    const uint32_t channels = static_cast<uint32_t>(GetChannelCount());
    const uint32_t rate = static_cast<uint32_t>(GetSampleRate());
    const uint32_t bits = 8u * static_cast<uint32_t>(GetSampleType().GetBytesPerSample());
    // Cannot wrap, since the frame limit stops writes before the product passes 32 bits.
    const uint32_t dataBytes = static_cast<uint32_t>(mFrameSize) * static_cast<uint32_t>(mFramesWritten);

    unsigned char header[44];
    std::copy_n("RIFF", 4, header);
    PutLe32(header + 4, dataBytes + kWAVHeaderOverhead);
    std::copy_n("WAVE", 4, header + 8);
    std::copy_n("fmt ", 4, header + 12);
    PutLe32(header + 16, 16);
    PutLe16(header + 20, 1);
    PutLe16(header + 22, channels);
    PutLe32(header + 24, rate);
    PutLe32(header + 28, bits * channels * rate / 8);
    PutLe16(header + 32, bits * channels / 8);
    PutLe16(header + 34, bits);
    std::copy_n("data", 4, header + 36);
    PutLe32(header + 40, dataBytes);
    // Goes straight to the sink at position 0, so the sample position and frame count stay as they
    // are. It precedes the sink's flush so that the new header is flushed too.
    sound_file_headers::WriteHeaderBytes(mSink, header, 44);
    mSink->Flush(final);
    return 0;
}
