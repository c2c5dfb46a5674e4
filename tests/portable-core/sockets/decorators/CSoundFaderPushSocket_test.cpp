/*
 * Pushes short blocks through a fader into a recording sink and checks what arrives there: sample
 * values, buffer addresses and frame counts. Write lends a vector's memory to a request, the fader
 * hands on either that memory or its scratch, and CPointerSink notes the address and copies the
 * samples during the call. Comparing the addresses thus tells a pass-through from a copy. Gains in
 * decibels act as power ratios multiplied onto the samples, so -20 dB means a factor of 0.01, not
 * 0.1.
 */
#include "portable-core/sockets/decorators/CSoundFaderPushSocket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

// Keeps every sample written (as doubles, 16-bit as integers) and the data
// pointer of each write; takes at most `mLimit` frames a write.
class CPointerSink : public CSoundPushSocket {
public:
    explicit CPointerSink(const CSoundTraits& traits) : CSoundPushSocket(traits) {}
    std::vector<double> mSamples;
    // For comparing addresses, not for reading later: the memory belongs to the writer or to the
    // fader, which is why the samples are copied separately.
    std::vector<const void*> mPointers;
    // Counted in frames, not samples; a negative value accepts each request whole.
    Int64 mLimit = -1;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        const Int64 n = mLimit < 0 ? request.mRequested : std::min(mLimit, request.mRequested);
        mPointers.push_back(request.mBuffer.mData);
        // A request without memory still records its null pointer and reports its frames as taken,
        // but adds no samples.
        for (Int64 i = 0; request.mBuffer.mData && i < n * GetChannelCount(); ++i)
            mSamples.push_back(GetSampleType() == 6 ? static_cast<const float*>(request.mBuffer.mData)[i]
                                                    : static_cast<const int16_t*>(request.mBuffer.mData)[i]);
        // The code stays 0 even when n is short, so the error seen in the short-write test does
        // not come from this sink.
        request.SetResult(0, n, false);
        return request.Finish();
    }
};

CCountedPtr<CPointerSink> Sink(int format = 6, int channels = 2)
{
    return CCountedPtr<CPointerSink>(new CPointerSink(CSoundTraits(format, channels, 48000)));
}

// T has to match the socket's sample type (float for 6, int16_t for 2), because the data travels
// untyped. The size should be a multiple of the channel count, as the division drops a remainder.
// Repeated calls all use position 0 by default, which the sink ignores.
template <class T>
Int64 Write(CSoundPushSocket& socket, std::vector<T>& samples, Int64 position = 0, int32_t* result = nullptr)
{
    CFramePointer frames;
    // Assigns just the traits part of the frame pointer; mData is set separately.
    static_cast<CDataTraits&>(frames) = socket;
    frames.mData = samples.data();
    CSocketWriteRequest request(position, static_cast<Int64>(samples.size()) / socket.GetChannelCount(), frames);
    const Int64 written = socket.Write(request);
    if (result)
        *result = request.mResult;
    return written;
}

TEST(CSoundFaderPushSocket, AtUnityTheCallersFramesPassWithoutACopy)
{
    CCountedPtr<CPointerSink> sink = Sink();
    CCountedPtr<CSoundFaderPushSocket> fader(new CSoundFaderPushSocket(sink, false, 0.0, -1.0, -60.0));
    // Two stereo frames. The 2.0 lies beyond full scale on purpose: it would come out changed if
    // the limiter ran at unity.
    std::vector<float> samples = {0.5f, -0.25f, 2.0f, 0.0f};
    EXPECT_EQ(Write(*fader, samples), 2);
    ASSERT_EQ(sink->mPointers.size(), 1u);
    EXPECT_EQ(sink->mPointers[0], samples.data());
    EXPECT_EQ(sink->mSamples, (std::vector<double>{0.5, -0.25, 2.0, 0.0}));

    // Always processing: through the scratch, where a unity gain changes nothing.
    CCountedPtr<CPointerSink> processed = Sink();
    CCountedPtr<CSoundFaderPushSocket> always(new CSoundFaderPushSocket(processed, true, 0.0, -1.0, -60.0));
    EXPECT_EQ(Write(*always, samples), 2);
    EXPECT_NE(processed->mPointers[0], samples.data());
    EXPECT_EQ(processed->mSamples, (std::vector<double>{0.5, -0.25, 2.0, 0.0}));

    // Any other gain scales the scratch in place with the limiter selector
    // set, so the result is limited: 2.0 at -0.5 dB lies above the -1 dB
    // threshold T and bends below 1, while 0.5 at -0.5 dB stays below T.
    CCountedPtr<CPointerSink> scaled = Sink();
    CCountedPtr<CSoundFaderPushSocket> quieter(new CSoundFaderPushSocket(scaled, false, -0.5, -1.0, -60.0));
    EXPECT_EQ(Write(*quieter, samples), 2);
    // In numbers: T is 0.7943 and the gain 0.8913, so 2.0 becomes 1.7825 and exceeds T by e =
    // 0.9882. The curve gives 0.9882 / 5.805 + 0.7943, about 0.9646. The 0.5 becomes 0.4456 and
    // skips the curve.
    const double t = std::pow(10.0, -0.1), e = 2.0 * std::pow(10.0, -0.05) - t;
    EXPECT_NEAR(scaled->mSamples[2], e / (e / (1.0 - t) + 1.0) + t, 1e-6);
    EXPECT_NEAR(scaled->mSamples[0], 0.5 * std::pow(10.0, -0.05), 1e-6);
    EXPECT_EQ(samples[2], 2.0f);
}

TEST(CSoundFaderPushSocket, BelowTheFloorWritesSilenceAndLeavesTheCallersFrames)
{
    CCountedPtr<CPointerSink> sink = Sink();
    CCountedPtr<CSoundFaderPushSocket> fader(new CSoundFaderPushSocket(sink, false, -80.0, -1.0, -60.0));
    std::vector<float> samples(2 * 100, 0.75f);
    EXPECT_EQ(Write(*fader, samples), 100);
    ASSERT_EQ(sink->mSamples.size(), 200u);
    for (double v : sink->mSamples)
        ASSERT_EQ(v, 0.0);
    for (float v : samples)
        ASSERT_EQ(v, 0.75f);

    // Frames without memory still become silence: the scratch is written.
    CFramePointer none;
    static_cast<CDataTraits&>(none) = *fader;
    none.mData = nullptr;
    CSocketWriteRequest request(0, 3, none);
    EXPECT_EQ(fader->Write(request), 3);
    ASSERT_NE(sink->mPointers.back(), nullptr);
    // The 200 samples from before plus 3 stereo frames.
    ASSERT_EQ(sink->mSamples.size(), 206u);
    for (double v : sink->mSamples)
        ASSERT_EQ(v, 0.0);
}

TEST(CSoundFaderPushSocket, SixteenBitIsScaledAtANonUnityGain)
{
    CCountedPtr<CPointerSink> sink = Sink(2, 1);
    // -6.0206 dB is a power ratio of 0.25, hence 8000 becomes 2000. The tolerance of 1 leaves the
    // rounding to integers open.
    CCountedPtr<CSoundFaderPushSocket> fader(new CSoundFaderPushSocket(sink, false, -6.0206, -1.0, -60.0));
    std::vector<int16_t> samples = {8000, -8000, 400, 0};
    EXPECT_EQ(Write(*fader, samples), 4);
    ASSERT_EQ(sink->mSamples.size(), 4u);
    EXPECT_NEAR(sink->mSamples[0], 2000, 1);
    EXPECT_NEAR(sink->mSamples[1], -2000, 1);
    EXPECT_NEAR(sink->mSamples[2], 100, 1);
    EXPECT_EQ(samples[0], 8000);
}

TEST(CSoundFaderPushSocket, FadesByItsRateAndThenHoldsTheTarget)
{
    CCountedPtr<CPointerSink> sink = Sink(6, 1);
    CCountedPtr<CSoundFaderPushSocket> fader(new CSoundFaderPushSocket(sink, false, 0.0, -1.0, -40.0));
    // The floor of -40 dB lies below the target, so the fade ends at 0.01 and not in silence.
    fader->SetGain(false, -20.0, 20.0);  // to 0.01, a factor of 100 per second
    std::vector<float> block(480, 0.5f);
    for (int i = 0; i < 150; ++i)  // 1.5 seconds of frames
        ASSERT_EQ(Write(*fader, block), 480);
    ASSERT_EQ(sink->mSamples.size(), 72000u);
    EXPECT_NEAR(sink->mSamples[0], 0.5, 1e-6);
    // Half a second in, the factor is 100 to the power -0.5, or 0.1; a full second, 48000 frames,
    // reaches 0.01. Each block is 10 ms, so the fade must carry on across writes.
    EXPECT_NEAR(sink->mSamples[24000], 0.5 * 0.1, 1e-5);
    EXPECT_NEAR(sink->mSamples[47990], 0.5 * 0.01, 1e-5);
    // Exact equality: the gain has to land on the target, not merely approach it.
    for (size_t i = 48001; i < sink->mSamples.size(); ++i)
        ASSERT_EQ(sink->mSamples[i], static_cast<double>(0.5f * 0.01f)) << i;
    EXPECT_EQ(fader->GetGainState().mCurrentGain[0], 0.01);
}

TEST(CSoundFaderPushSocket, DownstreamShortWriteReachesTheCaller)
{
    CCountedPtr<CPointerSink> sink = Sink();
    sink->mLimit = 3;
    CCountedPtr<CSoundFaderPushSocket> fader(new CSoundFaderPushSocket(sink, false, -3.0, -1.0, -60.0));
    std::vector<float> samples(2 * 10, 0.5f);
    int32_t result = 0;
    EXPECT_EQ(Write(*fader, samples, 0, &result), 3);
    EXPECT_EQ(result, kSocketIOError);
}

TEST(CSoundFaderPushSocket, RefusesMissingDownstreamAndAmplifyingThresholds)
{
    try {
        CSoundFaderPushSocket fader(nullptr, false, 0.0, -1.0, -60.0);
        ADD_FAILURE();
    } catch (int code) {
        EXPECT_EQ(code, kNoxResultInvalidPointer);
    }
    // At 0 dB the limiter's 1 - T would be 0. NaN has its own case because it fails every ordered
    // comparison, so a plain "threshold >= 0" test would let it through.
    for (double threshold : {0.0, 0.5, std::nan("")}) {
        try {
            CSoundFaderPushSocket fader(Sink(), false, 0.0, threshold, -60.0);
            ADD_FAILURE() << threshold;
        } catch (int code) {
            EXPECT_EQ(code, kSocketParameterError);
        }
    }
    EXPECT_THROW(CSoundFaderPushSocket(Sink(6, 9), false, 0.0, -1.0, -60.0), int);
}

}  // namespace
