/*
 * Wraps one resampler and presents it as a float pull socket at the output rate. The constructors
 * check their arguments while building the base class, then work out the tail length and have the
 * resampler made. A read is first given a definite position, then forwarded, and the frames it
 * returns move the position for the next read. Filter and rate changes go to the resampler first,
 * and this socket's own rate follows only if they were accepted.
 */
#include "portable-core/sound/resampling/CSampleRateConverter.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/resampling/CSampleRateConverterChunky.h"
#include "portable-core/sound/resampling/MakeResampler.h"

namespace {

constexpr int kFloat = 6;

// Called through Traits in the base initializer, so a bad source throws before any constructor
// body dereferences it.
const CSoundPullSocket& Checked(const CCountedPtr<CSoundPullSocket>& source)
{
    if (!source || source->GetSampleRate() <= 0)
        NoxThrowIfFailed(kSocketParameterError);
    return *source;
}

CSoundTraits Traits(const CCountedPtr<CSoundPullSocket>& source, int outputRate)
{
    const CSoundPullSocket& checked = Checked(source);
    if (outputRate <= 0)
        NoxThrowIfFailed(kSocketParameterError);
    return CSoundTraits(kFloat, checked.GetChannelCount(), outputRate);
}

CSoundTraits Traits(const CCountedPtr<CSoundPullSocket>& source, const CResamplingFilterSpec& spec)
{
    const CSoundPullSocket& checked = Checked(source);
    // Both must be checked before the return below, which divides by the step.
    if (spec.mPhaseCount < 1 || spec.mStep < 1)
        NoxThrowIfFailed(kSocketParameterError);
    // The product is taken in 64 bits and the quotient is truncated: 44100 Hz with 160 phases and
    // step 147 gives 7056000 / 147 = 48000.
    return CSoundTraits(kFloat, checked.GetChannelCount(),
                        static_cast<int>(Int64(checked.GetSampleRate()) * spec.mPhaseCount / spec.mStep));
}

}  // namespace

CSampleRateConverter::CSampleRateConverter(const CCountedPtr<CSoundPullSocket>& source, int outputRate,
                                           const CResamplingQuality& quality, WindowFunction window,
                                           const Int64& sourceOffset)
    : CSampleRateConverterBase(source, Traits(source, outputRate))
{
    const CResamplingFilterSpec spec = ResamplerSpec(source->GetSampleRate(), outputRate, window, quality);
    mTailFrames = PullTailFrames(spec, quality.includeTail);
    mResampler = MakeResampler(source, spec, quality, sourceOffset);
}

CSampleRateConverter::CSampleRateConverter(const CCountedPtr<CSoundPullSocket>& source,
                                           const CResamplingFilterSpec& spec, const CResamplingQuality& quality,
                                           const Int64& sourceOffset)
    : CSampleRateConverterBase(source, Traits(source, spec))
{
    mTailFrames = PullTailFrames(spec, quality.includeTail);
    mResampler = MakeResampler(source, spec, quality, sourceOffset);
}

CSampleRateConverter::CSampleRateConverter(const CCountedPtr<CSoundPullSocket>& source, int outputRate,
                                           bool includeTail, WindowFunction window, int bufferBytes, double quality,
                                           bool prefillChunky)
    : CSampleRateConverterBase(source, Traits(source, outputRate))
{
    // Packs the loose arguments into a quality record, so the filter description comes from
    // ResamplerSpec as in the first constructor.
    const CResamplingQuality record{quality, bufferBytes, 3, includeTail};
    const CResamplingFilterSpec spec = ResamplerSpec(source->GetSampleRate(), outputRate, window, record);
    mTailFrames = PullTailFrames(spec, includeTail);
    if (prefillChunky)
        mResampler = new CSampleRateConverterChunky(source, spec, bufferBytes, true);
    mResampler = MakeResampler(source, spec, record, kSequential);
}

CSampleRateConverter::~CSampleRateConverter() { mResampler = nullptr; }

Int64 CSampleRateConverter::DoRead(const CSocketReadRequest& request)
{
    // The position is written back into the request, so the resampler gets a real one. An explicit
    // position also becomes the new read position, even if the read then fails.
    if (request.mPosition == kSequential || request.mPosition == kInherit)
        request.mPosition = mReadPosition;
    else
        mReadPosition = request.mPosition;
    const Int64 frames = mResampler->Read(request);
    // Only delivered frames advance the position: 500 frames got at 1000 make the next sequential
    // read start at 1500. After an empty or failed read the same position is asked for again.
    if (frames > 0)
        mReadPosition += frames;
    return frames;
}

Int64 CSampleRateConverter::DoGetFrameCount() const
{
    const Int64 count = mResampler->GetFrameCount();
    // The tail is added to a known count only; an unknown length has to stay kSequential, since
    // adding to it would make it look like a real count.
    if (count != kSequential && mTailFrames > 0)
        return count + mTailFrames;
    return count;
}

bool CSampleRateConverter::SetUpstream(const CCountedPtr<CSoundPullSocket>& source)
{
    return mResampler->SetUpstream(source);
}

bool CSampleRateConverter::SetFilterSpec(const CResamplingFilterSpec& spec, bool useDouble,
                                         const Int64& sourceOffset)
{
    const bool done = mResampler->SetFilterSpec(spec, useDouble, sourceOffset);
    // The new rate follows from the filter's ratio, so it is read back from the resampler. A
    // refusal, which is what the base class answers, leaves the rate alone.
    if (done)
        SetSampleRate(mResampler->GetSampleRate());
    return done;
}

bool CSampleRateConverter::SetOutputRate(int rate, const Int64& sourceOffset)
{
    const bool done = mResampler->SetOutputRate(rate, sourceOffset);
    if (done)
        SetSampleRate(rate);
    return done;
}

Int64 CSampleRateConverter::GetSourceOffset() const { return mResampler->GetSourceOffset(); }
