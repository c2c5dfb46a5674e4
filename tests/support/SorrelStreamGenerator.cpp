/*
 * Builds a synthetic capture byte stream whose content follows from the format, the frame index,
 * the byte offset and a running sample seed, so the same calls give the same bytes. AppendFrame
 * fills a picture and sends it line by line through AppendVideoPacket, which then lets
 * AppendAudioFor send the audio that has fallen due. Owed audio, seed and recorded pictures carry
 * over between calls, so call order shapes the stream.
 */
#include "tests/support/SorrelStreamGenerator.h"

#include <cstring>

namespace {

// Xor-shifts and odd multipliers can be undone, so distinct inputs give distinct results; 0 stays
// 0.
uint32_t Mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

} // namespace

SorrelStreamGenerator::SorrelStreamGenerator(const Format& format)
    : mFormat(format)
{
}

int16_t SorrelStreamGenerator::SafeSample(uint32_t seed)
{
    uint32_t h = Mix(seed);
    // x % 254 + 1 stays in 1..254: a low half of 0xFFFF leaves remainder 3 and gives 4.
    uint8_t lo = static_cast<uint8_t>(1 + (h & 0xFFFF) % 254);
    uint8_t hi = static_cast<uint8_t>(1 + (h >> 16) % 254);
    return static_cast<int16_t>(static_cast<uint16_t>(hi << 8 | lo));
}

uint8_t SorrelStreamGenerator::PayloadByte(uint32_t frame, uint32_t offset) const
{
    return static_cast<uint8_t>(1 + Mix(frame * 0x9E3779B1U + offset) % 254);
}

void SorrelStreamGenerator::AppendAudioPacket(int32_t frames)
{
    // The count field is one byte, so callers must pass at most 255.
    mStream.insert(mStream.end(), {0xFF, 0x00, 0xFF, static_cast<uint8_t>(frames)});
    for (int32_t i = 0; i < 2 * frames; ++i) {
        int16_t s = SafeSample(mSampleSeed++);
        mSamples.push_back(s);
        uint16_t u = static_cast<uint16_t>(s);
        mStream.push_back(static_cast<uint8_t>(u & 0xFF));
        mStream.push_back(static_cast<uint8_t>(u >> 8));
    }
}

void SorrelStreamGenerator::AppendAudioFor(double frames)
{
    if (!mFormat.audio)
        return;
    // The fraction is carried over: at 0.711 frames per line the first line sends nothing, the
    // second reaches 1.422, sends 1 and keeps 0.422.
    mAudioOwed += frames;
    while (mAudioOwed >= 1.0) {
        int32_t n = mAudioOwed >= 255.0 ? 255 : static_cast<int32_t>(mAudioOwed);
        AppendAudioPacket(n);
        mAudioOwed -= n;
    }
}

void SorrelStreamGenerator::AppendVideoPacket(uint8_t flags, const uint8_t* line, bool breakHeader)
{
    // The replacement is as long as a header, so later bytes keep their positions.
    if (breakHeader)
        mStream.insert(mStream.end(), {0x01, 0x01, 0x01, 0x01});
    else
        mStream.insert(mStream.end(), {0xFF, 0x00, 0x00, flags});
    const size_t lineBytes = static_cast<size_t>(GetLineBytes());
    if (line)
        mStream.insert(mStream.end(), line, line + lineBytes);
    else
        mStream.insert(mStream.end(), lineBytes, 0x80);
    mStream.insert(mStream.end(), 4 * static_cast<size_t>(mFormat.padWords), 0x10);

    // Audio at the line rate: each packet stands for one line slot.
    const int32_t fieldLines = (mFormat.interlaced ? mFormat.height / 2 : mFormat.height) + mFormat.blankingLines;
    const double fieldsPerSecond = mFormat.frameRate * (mFormat.interlaced ? 2.0 : 1.0);
    AppendAudioFor(mFormat.audioRate / (fieldsPerSecond * fieldLines));
}

void SorrelStreamGenerator::AppendFrame()
{
    AppendFrame(Damage{});
}

void SorrelStreamGenerator::AppendFrames(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        AppendFrame();
}

void SorrelStreamGenerator::AppendFrame(const Damage& damage)
{
    const uint32_t frameIndex = static_cast<uint32_t>(mPictures.size());
    const int32_t L = GetLineBytes();
    std::vector<uint8_t> picture(static_cast<size_t>(GetFrameBytes()), 0);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = PayloadByte(frameIndex, static_cast<uint32_t>(i));

    const int32_t fields = mFormat.interlaced ? 2 : 1;
    const int32_t fieldLines = mFormat.height / fields;
    int32_t activeIndex = 0;
    for (int32_t field = 0; field < fields; ++field) {
        const uint8_t fieldBit = field == 1 ? 0x40 : 0x00;
        for (int32_t b = 0; b < mFormat.blankingLines; ++b)
            AppendVideoPacket(static_cast<uint8_t>(0x20 | fieldBit), nullptr, false);
        const int32_t lines = damage.lines < 0 ? fieldLines : damage.lines;
        for (int32_t l = 0; l < lines && l < fieldLines; ++l, ++activeIndex) {
            const int32_t row = fields == 2 ? 2 * l + field : l;
            AppendVideoPacket(fieldBit, picture.data() + static_cast<size_t>(row) * L,
                              activeIndex == damage.syncLossAtLine);
        }
    }
    // A damaged frame is recorded whole too, which also advances the index that seeds the next
    // picture.
    mPictures.push_back(std::move(picture));
}

void SorrelStreamGenerator::AppendBlankingHeader()
{
    AppendVideoPacket(0x20, nullptr, false);
}

void SorrelStreamGenerator::AppendAudioOnly(int32_t frames)
{
    // At 48000 Hz and 60 fps one frame owes 800 audio frames, sent as 255, 255, 255 and 35 when
    // nothing was owed before.
    if (mFormat.frameRate > 0)
        AppendAudioFor(mFormat.audioRate * frames / mFormat.frameRate);
}

void SorrelStreamGenerator::AppendFiller(int32_t words)
{
    mStream.insert(mStream.end(), 4 * static_cast<size_t>(words), 0x01);
}
