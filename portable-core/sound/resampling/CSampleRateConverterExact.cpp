#include "portable-core/sound/resampling/CSampleRateConverterExact.h"

#include <algorithm>
#include <cstring>

#include "portable-core/base/NoxResult.h"
#include "portable-core/imageconversion/ResamplingWindows.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/sound/resampling/PolyphaseFilterBlock.h"

namespace {

constexpr int kInt16 = 2;
constexpr int kFloat = 6;

const CSoundPullSocket& CheckedSource(const CCountedPtr<CSoundPullSocket>& source)
{
    if (!source || source->GetSampleRate() <= 0)
        NoxThrowIfFailed(kSocketParameterError);
    return *source;
}

// L = 0 divides by zero in every position, M = 0 in the output rate; a
// negative length is refused by the cache as history. A filter of no taps
// serves: it gives silence.
const CResamplingFilterSpec& CheckedSpec(const CResamplingFilterSpec& spec)
{
    if (spec.mPhaseCount < 1 || spec.mStep < 1 || spec.mTapCount < 0)
        NoxThrowIfFailed(kSocketParameterError);
    return spec;
}

int OutputRate(int sourceRate, const CResamplingFilterSpec& spec)
{
    return static_cast<int>(static_cast<Int64>(sourceRate) * spec.mPhaseCount / spec.mStep);
}

CSoundTraits OutputTraits(const CSoundPullSocket& source, const CResamplingFilterSpec& spec)
{
    return CSoundTraits(kFloat, source.GetChannelCount(), OutputRate(source.GetSampleRate(), spec));
}

// The socket the filter reads: 16-bit and float sources as they are, others
// converted to float.
CCountedPtr<CSoundPullSocket> FilterInput(const CCountedPtr<CSoundPullSocket>& source)
{
    const int type = source->GetSampleType();
    if (type == kInt16 || type == kFloat)
        return source;
    return CCountedPtr<CSoundPullSocket>(
        new CSoundConverterInputSocket(source, kFloat, CCountedPtr<CSampleFunnel::Filter>(), 4096));
}

}  // namespace

CSampleRateConverterExact::CSampleRateConverterExact(const CCountedPtr<CSoundPullSocket>& source,
                                                     const CResamplingFilterSpec& spec, bool useDouble,
                                                     const Int64& cacheFrames, int cacheFlag,
                                                     const Int64& sourceOffset)
    : CSampleRateConverterBase(source, OutputTraits(CheckedSource(source), CheckedSpec(spec))),
      CSampleRateConverterExactBase(spec, useDouble),
      mPadBlock(*this, 0, false),
      mSourceOffset(sourceOffset),
      mCacheFlag(cacheFlag)
{
    MakeCache(cacheFrames, cacheFlag);
}

CSampleRateConverterExact::~CSampleRateConverterExact()
{
    mCache.reset();
    mCacheSource = nullptr;
    mFloatCoefficients = nullptr;
    mDoubleCoefficients = nullptr;
}

void CSampleRateConverterExact::MakeCache(const Int64& frames, int flag)
{
    CCountedPtr<CSoundPullSocket> input = FilterInput(mSource);
    auto cache = std::make_unique<CDataCachingBuffer>(CCountedPtr<CDataPullSocket>(input.get()), frames, 1, flag,
                                                      mTapCount, mTapCount);
    mCache = std::move(cache);
    mCacheSource = input;
}

Int64 CSampleRateConverterExact::DoGetFrameCount() const
{
    const Int64 count = mCache->GetSourceLength();
    if (count == kSequential || count <= 0)
        return count;
    // Output p lies at source p·M/L + offset: a positive offset skips source
    // frames, a negative one puts silence in front. (count + offset) would
    // promise frames past the source's end with a positive offset, and reads
    // stop short of them.
    const Int64 span = mSourceOffset == kSequential ? count : count - mSourceOffset;
    return std::max<Int64>(0, span * mPhaseCount / mStep);
}

Int64 CSampleRateConverterExact::DoRead(const CSocketReadRequest& request)
{
    const Int64 P = request.mPosition;
    // Only positioned reads are served, and only at positions of 0 or more:
    // below 0, (pos M) mod L comes out negative and the filter would read a
    // row before the table.
    if (P < 0 || (request.mRequested > 0 && !request.mBuffer.mData)) {
        request.SetResult(kSocketParameterError, -1, false);
        return request.Finish();
    }
    const Int64 L = mPhaseCount;
    const Int64 M = mStep;
    const Int64 N = mTapCount;
    const Int64 h = (N - 1) >> 1;
    const Int64 half = N >> 1;
    const Int64 offset = mSourceOffset == kSequential ? 0 : mSourceOffset;
    const Int64 maxOut = std::max<Int64>(1, (mCache->GetCapacity() - N - 15) * L / M);
    const CSoundTraits& inputTraits = *mCacheSource;
    const int32_t frameSize = mCacheSource->mFrameSize;
    const int32_t outFrameSize = mFrameSize;
    const Int64 end = P + request.mRequested;
    auto* destination = static_cast<unsigned char*>(request.mBuffer.mData);
    Int64 pos = P;

    try {
        while (pos < end) {
            Int64 n = std::min(end - pos, maxOut);
            const Int64 s = pos * M / L + offset;
            if (s <= -half) {
                // The output lies wholly before the source. The count rounds
                // down to 0 when M is large: at s = -half the window still
                // ends on source frame 0 and is filtered, but below it the
                // window holds only zeros and would start before the history
                // the cache keeps in front of the source, so that frame is
                // silent.
                Int64 silent = std::min(((-half - s) * L + 1) / M, n);
                if (silent <= 0 && s < -half)
                    silent = 1;
                if (silent > 0) {
                    CFramePointer out = request.mBuffer;
                    out.mData = destination;
                    request.mBuffer.mOps->Zero(out, silent);
                    destination += silent * outFrameSize;
                    pos += silent;
                    continue;
                }
            }
            // The source length may become known only while filling. s is a
            // source position already, so the end is the source's own count:
            // adding the offset too would drop the last frames of the source
            // under a negative offset.
            const Int64 srcEnd = mCache->GetSourceLength();
            const Int64 first = s - h;
            if (srcEnd != kSequential && first >= srcEnd)
                break;
            const Int64 need = n * M / L + N;
            const Int64 start = std::max<Int64>(first, 0);
            const Int64 lead = first >= 0 ? 0 : first;
            Int64 keep = N + lead;
            Int64 want = need + lead;
            if (srcEnd != kSequential && want > srcEnd - start) {
                keep -= want - (srcEnd - start);
                want = srcEnd - start;
            }
            Int64 reached = start;
            if (mCache->Seek(reached) != start)
                break;
            Int64 count = want;
            const Int64 got = mCache->Fill(count, request.mDeadline, request.mControlAgent, true, true);
            if (got <= 0)
                break;
            if (got < want) {
                n = std::min(n, (got - keep) * L / M);
                if (n <= 0)
                    break;
            }

            CSidebandList entries;
            Int64 from = start;
            mCache->TakeSidebands(entries, want, from);
            entries.Rescale(Int64(0), static_cast<double>(L) / static_cast<double>(M));
            entries.Trim(pos, pos + n);
            request.mSidebandList->AppendAll(entries);

            // Frames before the source's start are the zeros the cache keeps in
            // front of its data.
            const auto* input = static_cast<const unsigned char*>(mCache->GetFrames(0).mData) + lead * frameSize;
            // Windows reaching past the frames the cache holds (at the end of
            // the source) read a zero-padded copy instead.
            const Int64 span = (pos + n - 1) * M / L - pos * M / L + N;
            if (span > got - lead) {
                CDataTraits traits = *mCacheSource;
                if (mPadBlock.Resize(span, false, &traits, true) != 0) {
                    request.SetResult(kNoxResultOutOfMemory, pos - P, false);
                    return request.Finish();
                }
                auto* pad = static_cast<unsigned char*>(mPadBlock.mData);
                std::memcpy(pad, input, static_cast<size_t>((got - lead) * frameSize));
                std::memset(pad + (got - lead) * frameSize, 0, static_cast<size_t>((span - got + lead) * frameSize));
                input = static_cast<const unsigned char*>(mPadBlock.mData);
            }
            if (L == M) {
                const Int64 samples = n * inputTraits.GetChannelCount();
                if (inputTraits.GetSampleType() == kFloat) {
                    std::memcpy(destination, input, static_cast<size_t>(n * frameSize));
                } else if (inputTraits.GetSampleType() == kInt16) {
                    const auto* in = reinterpret_cast<const int16_t*>(input);
                    auto* out = reinterpret_cast<float*>(destination);
                    for (Int64 i = 0; i < samples; ++i)
                        out[i] = static_cast<float>(in[i] * (1.0 / 32768.0));
                }
            } else {
                const Int64 product = pos * M;
                const int32_t phase = static_cast<int32_t>(product - product / L * L);
                PolyphaseFilterBlock(reinterpret_cast<float*>(destination), input, inputTraits, phase, n, *this);
            }
            destination += n * outFrameSize;
            pos += n;
        }
    } catch (int code) {
        // A failure thrown below (the cache's fetch, the source's read) ends
        // the read as its result, with the frames already written counted:
        // escaping as it is, it would bypass the reader's flags, which decide
        // whether a failure is raised.
        request.SetResult(code, pos - P, false);
        return request.Finish();
    }
    request.SetResult(0, pos - P, false);
    return request.Finish();
}

bool CSampleRateConverterExact::SetFilterSpec(const CResamplingFilterSpec& spec, bool useDouble,
                                              const Int64& sourceOffset)
{
    CheckedSpec(spec);
    const int32_t previousTaps = mTapCount;
    CSampleRateConverterExactBase table(spec, useDouble);
    static_cast<CSampleRateConverterExactBase&>(*this) = table;
    const int rate = OutputRate(mSource->GetSampleRate(), spec);
    if (rate != GetSampleRate())
        SetSampleRate(rate);
    if (sourceOffset != kSequential)
        mSourceOffset = sourceOffset;
    // The cache keeps its size; its margins follow the taps (with the old
    // margins a longer filter would read past the history and look-ahead the
    // cache holds).
    if (spec.mTapCount != previousTaps)
        MakeCache(mCache->GetCapacity(), mCacheFlag);
    return true;
}

bool CSampleRateConverterExact::SetOutputRate(int rate, const Int64& sourceOffset)
{
    // A rate of 0 or less would give L = 0, and every position divides by L.
    if (rate <= 0)
        return false;
    const int sourceRate = mSource->GetSampleRate();
    const int g = GreatestCommonDivisor(sourceRate, rate);
    return SetFilterSpec({mWindow, rate / g, sourceRate / g, mTapCount}, UsesDouble(), sourceOffset);
}

bool CSampleRateConverterExact::SetUpstream(const CCountedPtr<CSoundPullSocket>& source)
{
    // Another channel count would change the frame size under the readers'
    // buffers, a rate of 0 or less divide by zero: refused.
    if (!source || source->GetSampleRate() <= 0 || source->GetChannelCount() != GetChannelCount())
        return false;
    if (source == mSource)
        return true;
    const int previousRate = mSource->GetSampleRate();
    mSource = source;
    if (source->GetSampleRate() != previousRate) {
        const int rate = GetSampleRate();
        const int g = GreatestCommonDivisor(source->GetSampleRate(), rate);
        if (!SetFilterSpec({mWindow, rate / g, source->GetSampleRate() / g, mTapCount}, UsesDouble(), kSequential))
            return false;
    }
    MakeCache(mCache->GetCapacity(), mCacheFlag);
    return true;
}
