/*
 * Opens a WAV source by reading its 44-byte header in the constructor, checking it and then
 * configuring the inherited sound reader. The base starts with provisional traits, which are
 * replaced once every header check has passed. Later reads are the base's own, using the offset,
 * count and limit set here. Any refusal throws, so no half-configured object remains.
 */
#include "portable-core/sockets/endpoints/CWAVSoundInputSocket.h"

#include <cstring>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/endpoints/FildesTransfers.h"
#include "portable-core/sound/CSampleType.h"

namespace {

uint32_t Le32(const unsigned char* p)
{
    // Each byte is widened before shifting, so a high bit in p[3] cannot overflow a signed int.
    // Bytes 44 AC 00 00 give 44100.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool TagAt(const unsigned char* header, int offset, const char* tag)
{
    return std::memcmp(header + offset, tag, 4) == 0;
}

// Runs while the base's arguments are evaluated, so a bad source is refused before anything is
// built on it.
const CCountedPtr<CDataPullSocket>& RequireSource(const CCountedPtr<CDataPullSocket>& source)
{
    if (!source)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    // The header is read as bytes, and the sample frames are counted in them.
    if (source->mFrameSize != 1)
        NoxThrowIfFailed(kSocketParameterError);
    return source;
}

}  // namespace

CWAVSoundInputSocket::CWAVSoundInputSocket(const CCountedPtr<CDataPullSocket>& source)
    : CSoundFileInputSocket(RequireSource(source), CSoundTraits(kSampleType16, 2, 44100), 0, 0)
{
    unsigned char header[44] = {};
    CFramePointer into;
    static_cast<CDataTraits&>(into) = fildes_transfers::PlainTraits(1);
    into.mData = header;
    CSocketReadRequest request(0, 44, into, 0xF, kLXTimeStampUnlimited);
    const Int64 got = mSource->Read(request);

    auto refuse = []() { NoxThrowIfFailed(kWAVFileRefused); };
    // Requires a 16-byte format chunk with format tag 1 (PCM) and the data chunk directly behind
    // it; a file with another chunk in between is refused.
    if (got < 44 || !TagAt(header, 0, "RIFF") || !TagAt(header, 8, "WAVE") || !TagAt(header, 12, "fmt ") ||
        Le32(header + 16) != 16 || Le16(header + 20) != 1 || !TagAt(header, 36, "data"))
        refuse();
    // These fields must agree with each other: 16-bit stereo at 44100 Hz needs block align 4 and
    // byte rate 176400. The RIFF size may exceed the data size plus 36, which admits trailing
    // chunks; that sum is taken in 64 bits so it cannot wrap.
    const uint32_t riffSize = Le32(header + 4);
    const uint32_t channels = Le16(header + 22);
    const uint32_t rate = Le32(header + 24);
    const uint32_t byteRate = Le32(header + 28);
    const uint32_t blockAlign = Le16(header + 32);
    const uint32_t bits = Le16(header + 34);
    const uint32_t dataSize = Le32(header + 40);
    // No channels, block align or rate (zeros that agree with each other)
    // would divide by zero in the frame count and in every rate conversion.
    if (uint64_t(riffSize) < uint64_t(dataSize) + 36 || channels == 0 || blockAlign == 0 || rate == 0 ||
        channels * bits / 8 != blockAlign || uint32_t(channels * bits * rate) / 8 != byteRate)
        refuse();

    int format = 0;
    switch (bits) {
    case 8: format = kSampleType8Unsigned; break;
    case 16: format = kSampleType16; break;
    case 24: format = kSampleType24; break;
    case 32: format = kSampleType32; break;
    default: refuse();
    }
    // A rate past 32-bit signed would become negative.
    if (rate > 0x7FFFFFFF)
        refuse();

    SetSampleRate(static_cast<int>(rate));
    SetChannelCount(static_cast<int>(channels));
    SetSampleType(format);
    mDataOffset = 44;
    // Division drops an incomplete last frame: 1002 data bytes with block align 4 give 250 frames.
    mFrameCount = dataSize / blockAlign;
    // Set directly because the base constructor turns a count of 0 into no limit. With an empty
    // data chunk, a limit of 0 keeps trailing bytes from being read as sound.
    mFrameLimit = mFrameCount;
}

CWAVSoundInputSocket::~CWAVSoundInputSocket() = default;
