/*
 * Lays out an AIFF-C header byte by byte in big-endian order and keeps it in step with the
 * samples. The constructor writes it for zero frames and fixes where the samples start; DoFlush
 * writes it again with the frame count reached. Both go through WriteHeader, which picks the
 * compression type from a table by sample type.
 */
#include "portable-core/sockets/endpoints/CAIFFSoundOutputSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/endpoints/CWAVSoundInputSocket.h"
#include "portable-core/sockets/endpoints/SoundFileHeaders.h"
#include "portable-core/sound/CSampleType.h"

namespace {

// The FORM size leaves out its own tag and size field: 98 header bytes less 8.
constexpr uint32_t kAIFFHeaderOverhead = 90;

// The type holds four characters and a terminator. Formats such as "in24" appear twice, and only
// littleEndian, stored in the enda atom, tells their byte orders apart.
struct Compression {
    int format;
    char type[5];
    unsigned char littleEndian;
};

constexpr Compression kCompressions[] = {
    {kSampleType8, "NONE", 0},          {kSampleType16, "sowt", 1},
    {kSampleType24, "in24", 1},         {kSampleType32, "in32", 1},
    {kSampleTypeFloat, "fl32", 1},      {kSampleTypeDouble, "fl64", 1},
    {kSampleType8Unsigned, "raw ", 0},  {kSampleType8Swapped, "NONE", 0},
    {kSampleType16Swapped, "twos", 0},  {kSampleType24Swapped, "in24", 0},
    {kSampleType32Swapped, "in32", 0},  {kSampleTypeFloatSwapped, "fl32", 0},
    {kSampleTypeDoubleSwapped, "fl64", 0}, {kSampleType8UnsignedSwapped, "raw ", 0},
};

void PutBe32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

void PutBe16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

}  // namespace

CAIFFSoundOutputSocket::CAIFFSoundOutputSocket(const CCountedPtr<CDataPushSocket>& sink, const CSoundTraits& traits,
                                               bool flushEachWrite)
    : CSoundFileOutputSocket(sink, traits, 0, flushEachWrite)
{
    if (mSink) {
        WriteHeader(mSink, traits, 0);
        // WriteHeader has thrown unless the sink's frames are single bytes, so the division is by
        // 1 and gives 98.
        mDataOffset = 98 / mSink->mFrameSize;
    }
    mFrameLimit = sound_file_headers::FrameLimitFor(mFrameSize, kAIFFHeaderOverhead);
}

CAIFFSoundOutputSocket::~CAIFFSoundOutputSocket()
{
    // The last flush must start here: once the base destructor runs, virtual calls no longer reach
    // this class's DoFlush.
    FlushQuietly();
}

void CAIFFSoundOutputSocket::WriteHeader(const CCountedPtr<CDataPushSocket>& sink, const CSoundTraits& traits,
                                         const Int64& frames)
{
    if (sink->mFrameSize != 1)
        NoxThrowIfFailed(kSocketParameterError);
    const Compression* compression = nullptr;
    for (const Compression& c : kCompressions)
        if (c.format == traits.GetSampleType().GetID())
            compression = &c;
    if (!compression)
        NoxThrowIfFailed(kWAVFileRefused);

    const uint32_t bytesPerSample = static_cast<uint32_t>(traits.GetSampleType().GetBytesPerSample());
    const uint32_t channels = static_cast<uint32_t>(traits.GetChannelCount());
    // Sizes are 32-bit, so f + 90 must fit. 1000 frames of 16-bit stereo give f = 4000, a FORM
    // size of 4090 and an SSND size of 4008, in a file of 4098 bytes.
    const uint32_t f = static_cast<uint32_t>(frames) * bytesPerSample * channels;

    unsigned char h[98] = {};
    std::copy_n("FORM", 4, h);
    PutBe32(h + 4, f + kAIFFHeaderOverhead);
    std::copy_n("AIFC", 4, h + 8);
    std::copy_n("COMM", 4, h + 12);
    // 24 covers bytes 20 to 43: channels 2, frames 4, bits 2, rate 10, type 4, name 2.
    PutBe32(h + 16, 24);
    PutBe16(h + 20, channels);
    PutBe32(h + 22, static_cast<uint32_t>(frames));
    PutBe16(h + 26, 8 * bytesPerSample);
    sound_file_headers::PutExtended80(h + 28, traits.GetSampleRate());
    std::copy_n(compression->type, 4, h + 38);
    // h[42], h[43]: an empty compression name and its pad byte.
    std::copy_n("wave", 4, h + 44);
    // 30 covers the three atoms that follow: frma with 12 bytes, enda with 10 and an empty
    // terminator with 8. Atom sizes include their own size field, unlike chunk sizes.
    PutBe32(h + 48, 30);
    PutBe32(h + 52, 12);
    std::copy_n("frma", 4, h + 56);
    std::copy_n(compression->type, 4, h + 60);
    PutBe32(h + 64, 10);
    std::copy_n("enda", 4, h + 68);
    PutBe16(h + 72, compression->littleEndian);
    PutBe32(h + 74, 8);
    PutBe32(h + 78, 0);
    std::copy_n("SSND", 4, h + 82);
    PutBe32(h + 86, f + 8);
    PutBe32(h + 90, 0);
    PutBe32(h + 94, 0);
    sound_file_headers::WriteHeaderBytes(sink, h, 98);
}

int CAIFFSoundOutputSocket::DoFlush(bool final)
{
    if (!mSink)
        return kSocketStateError;
    // The header goes out first so that the sink's flush covers it too.
    WriteHeader(mSink, *this, mFramesWritten);
    mSink->Flush(final);
    return 0;
}
