#pragma once

// Sound test sources for the rate converters: a pull socket whose samples come
// from a function of (frame, channel) in 16-bit, float or double, with a known
// or unknown length and tags at chosen positions; a recording push socket;
// sine and impulse makers; a float WAV writer for dumps.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <functional>
#include <vector>

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

namespace sound_fixtures {

using Generator = std::function<double(Int64 frame, int channel)>;

// Frames [0, length) of the generator, read at any position.
class CGeneratedSoundSource : public CSoundPullSocket {
public:
    CGeneratedSoundSource(const CSoundTraits& traits, Int64 length, Generator generator, bool knownLength = true)
        : CSoundPullSocket(traits), mLength(length), mKnownLength(knownLength), mGenerator(std::move(generator))
    {
    }

    // The value a frame's sample carries after its format's rounding.
    double SampleAt(Int64 frame, int channel) const
    {
        if (frame < 0 || frame >= mLength)
            return 0.0;
        const double v = mGenerator(frame, channel);
        if (GetSampleType() == 2)
            return Quantize(v) / 32768.0;
        if (GetSampleType() == 7)
            return v;
        return static_cast<float>(v);
    }

    void AddTag(Int64 position, int32_t band) { mTags.emplace_back(position, band); }

    std::vector<std::pair<Int64, Int64>> mReads;  // position, frames asked

protected:
    Int64 DoGetFrameCount() const override { return mKnownLength ? mLength : kSequential; }
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        const Int64 p = request.mPosition == kSequential ? mCursor : request.mPosition;
        mReads.emplace_back(p, request.mRequested);
        const Int64 n = std::max<Int64>(0, std::min(request.mRequested, mLength - p));
        const int channels = GetChannelCount();
        for (Int64 i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c) {
                const double v = mGenerator(p + i, c);
                if (GetSampleType() == 2)
                    static_cast<int16_t*>(request.mBuffer.mData)[i * channels + c] = Quantize(v);
                else if (GetSampleType() == 7)
                    static_cast<double*>(request.mBuffer.mData)[i * channels + c] = v;
                else
                    static_cast<float*>(request.mBuffer.mData)[i * channels + c] = static_cast<float>(v);
            }
        for (const auto& [position, band] : mTags)
            if (position >= p && position < p + n)
                request.mSidebandList->Append(
                    {CCountedPtr<CBitstreamTag>(new socket_fixtures::CTestTag()), position, band});
        mCursor = p + n;
        request.SetResult(0, n, false);
        return request.Finish();
    }

private:
    static int16_t Quantize(double v)
    {
        return static_cast<int16_t>(std::clamp(std::lround(v * 32768.0), -32768L, 32767L));
    }

    Int64 mLength;
    bool mKnownLength;
    Generator mGenerator;
    Int64 mCursor = 0;
    std::vector<std::pair<Int64, int32_t>> mTags;
};

inline Generator Sine(double frequency, int rate, double amplitude, double phase = 0.0)
{
    return [=](Int64 frame, int channel) {
        return amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(frame) / rate + phase + channel);
    };
}

inline Generator Impulse(Int64 at, double value = 1.0)
{
    return [=](Int64 frame, int) { return frame == at ? value : 0.0; };
}

inline Generator Constant(double value)
{
    return [=](Int64, int) { return value; };
}

inline CCountedPtr<CGeneratedSoundSource> MakeSource(int type, int channels, int rate, Int64 length, Generator g,
                                                     bool knownLength = true)
{
    return CCountedPtr<CGeneratedSoundSource>(
        new CGeneratedSoundSource(CSoundTraits(type, channels, rate), length, std::move(g), knownLength));
}

// Keeps every frame written to it (float or 16-bit, as float values) with the
// positions and entries of each write; takes at most `limit` frames a write.
class CRecordingSoundSink : public CSoundPushSocket {
public:
    explicit CRecordingSoundSink(const CSoundTraits& traits) : CSoundPushSocket(traits) {}

    std::vector<float> mSamples;
    std::vector<std::pair<Int64, Int64>> mWrites;  // position, frames
    std::vector<std::pair<Int64, int32_t>> mEntries;
    Int64 mLimit = -1;
    int mFlushes = 0;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        const Int64 n = mLimit < 0 ? request.mRequested : std::min(mLimit, request.mRequested);
        mWrites.emplace_back(request.mPosition, n);
        const Int64 samples = n * GetChannelCount();
        for (Int64 i = 0; i < samples; ++i)
            mSamples.push_back(GetSampleType() == 2
                                   ? static_cast<const int16_t*>(request.mBuffer.mData)[i] / 32768.0f
                                   : static_cast<const float*>(request.mBuffer.mData)[i]);
        for (int i = 0; request.mSidebandList && i < request.mSidebandList->GetCount(); ++i)
            mEntries.emplace_back(request.mSidebandList->GetItem(i).mPosition,
                                  request.mSidebandList->GetItem(i).mBand);
        request.SetResult(0, n, false);
        return request.Finish();
    }
    int DoFlush(bool) override { return ++mFlushes, 0; }
};

inline CCountedPtr<CRecordingSoundSink> MakeSink(int type, int channels, int rate)
{
    return CCountedPtr<CRecordingSoundSink>(new CRecordingSoundSink(CSoundTraits(type, channels, rate)));
}

// Writes interleaved float samples as a 32-bit float WAV file, for looking at
// a test's signals; false when the file cannot be written.
inline bool WriteFloatWav(const std::string& path, const std::vector<float>& samples, int channels, int rate)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    u32(16);
    u16(3);  // IEEE float
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 4));
    u16(static_cast<uint16_t>(channels * 4));
    u16(32);
    std::fwrite("data", 1, 4, file);
    u32(dataBytes);
    const bool written = std::fwrite(samples.data(), 4, samples.size(), file) == samples.size();
    return std::fclose(file) == 0 && written;
}

// A positioned read of frames float frames of the given channel count.
struct ReadResult {
    std::vector<float> samples;
    Int64 frames = 0;
    int32_t result = 0;
    CSidebandList entries;
};

inline ReadResult ReadFloat(CDataPullSocket& socket, Int64 position, Int64 frames, int channels)
{
    ReadResult out;
    out.samples.assign(static_cast<size_t>(frames * channels), -7.0f);
    CDataTraits traits;
    traits.mFrameSize = 4 * channels;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    CSocketReadRequest request(position, frames, socket_fixtures::FramesAt(out.samples.data(), traits), 0,
                               kLXTimeStampUnlimited, &out.entries);
    out.frames = socket.Read(request);
    out.result = request.mResult;
    out.samples.resize(static_cast<size_t>(std::max<Int64>(out.frames, 0) * channels));
    return out;
}

}  // namespace sound_fixtures
