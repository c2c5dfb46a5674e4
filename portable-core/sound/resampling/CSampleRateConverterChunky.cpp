/*
 * Resamples by whole chunks: a read finds the output chunk holding its position, has the chunk
 * buffer supply the matching source frames as float, and filters them one channel at a time.
 * Chunks wholly inside the request are filtered straight into the caller's buffer, and those at
 * its edges go through a scratch block. The constructor fixes the chunk sizes, and reading,
 * filtering and positions all depend on them staying unchanged.
 */
#include "portable-core/sound/resampling/CSampleRateConverterChunky.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

constexpr int kFloat = 6;

// The chunk count divides the buffer bytes by the bytes of a frame: a source
// of no channels is refused.
const CSoundPullSocket& Checked(const CCountedPtr<CSoundPullSocket>& source, const CResamplingFilterSpec& spec)
{
    if (!source || source->GetSampleRate() <= 0 || source->GetChannelCount() <= 0 || spec.mPhaseCount < 1 ||
        spec.mStep < 1)
        NoxThrowIfFailed(kSocketParameterError);
    // The chunk sizes are 32-bit.
    const Int64 product = Int64(spec.mPhaseCount) * spec.mStep;
    // Rounds up to a multiple of L × M strictly above the taps plus one. With L = 2, M = 1 and 64
    // taps: 65 / 2 + 1 = 33, so 66 source frames, which become 132 output frames.
    const Int64 chunk = product * ((Int64(spec.mTapCount) + 1) / product + 1);
    // A length of -(L M + 1) or below makes a chunk of no frames, which
    // every chunk count and position divides by.
    const Int64 span = Int64(spec.mPhaseCount) * spec.mTapCount;
    if (product > 0x7FFFFFFF || chunk < 1 || chunk > 0x7FFFFFFF || chunk / spec.mStep * spec.mPhaseCount > 0x7FFFFFFF ||
        span > 0x7FFFFFFF || span < -0x7FFFFFFF - 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *source;
}

CSoundTraits OutputTraits(const CSoundPullSocket& source, const CResamplingFilterSpec& spec)
{
    return CSoundTraits(kFloat, source.GetChannelCount(),
                        static_cast<int>(Int64(source.GetSampleRate()) * spec.mPhaseCount / spec.mStep));
}

CFramePointer Offset(CFramePointer frames, const Int64& count)
{
    frames.mData = static_cast<unsigned char*>(frames.mData) + count * frames.mFrameSize;
    return frames;
}

}  // namespace

CSampleRateConverterChunky::CSampleRateConverterChunky(const CCountedPtr<CSoundPullSocket>& source,
                                                       const CResamplingFilterSpec& spec, int bufferBytes,
                                                       bool prefill)
    : CSampleRateConverterBase(source, OutputTraits(Checked(source, spec), spec)), CResamplingFilterSpec(spec)
{
    // These 32-bit products cannot overflow, because Checked has already tested them in 64 bits
    // while the base class was being built.
    mTapSpan = mPhaseCount * mTapCount;
    mRatioProduct = mPhaseCount * mStep;
    mChunkFrames = mRatioProduct * ((mTapCount + 1) / mRatioProduct + 1);
    mChunkOutputFrames = mChunkFrames / mStep * mPhaseCount;

    // The filter reads the chunks as float samples, so the buffer is fed through a converter and
    // not from the source itself.
    CCountedPtr<CSoundPullSocket> input(
        new CSoundConverterInputSocket(source, kFloat, CCountedPtr<CSampleFunnel::Filter>(), 4096));
    const uint64_t frameBytes = static_cast<uint64_t>(GetChannelCount()) * 4;
    // Whole chunks that fit in the byte budget: 1000000 bytes of stereo float are 125000 frames,
    // which hold 5 chunks of 23520. A negative budget counts as 0.
    Int64 n = static_cast<int32_t>(static_cast<uint64_t>(static_cast<uint32_t>(std::max(bufferBytes, 0))) /
                                   frameBytes) /
              mChunkFrames;
    n = std::max<Int64>(n, 3);
    const Int64 length = input->GetFrameCount();
    // A short source of known length needs fewer chunks: with chunks of 23520, a length of 30000
    // lowers 3 to 2. The count never drops below 1.
    if (length != kSequential)
        while (n >= 2 && length < (n - 1) * mChunkFrames)
            --n;
    mChunkCount = static_cast<int>(n);
    mChunkBuffer = new CSoundChunkyInputBuffer(input, mChunkCount, mChunkFrames, prefill);
    mDoubleCoefficients = CDoubleFilterCoefficients::Get(spec);
}

CSampleRateConverterChunky::~CSampleRateConverterChunky()
{
    mDoubleCoefficients = nullptr;
    mChunkBuffer = nullptr;
}

Int64 CSampleRateConverterChunky::DoGetFrameCount() const
{
    const Int64 count = mChunkBuffer->GetFrameCount();
    // Scales source frames to output frames, rounding down; an empty or unknown length passes
    // through unscaled.
    return count > 0 ? count * mPhaseCount / mStep : count;
}

void CSampleRateConverterChunky::FilterChunkChannel(float* destination, const float* chunk, int channel) const
{
    const Int64 L = mPhaseCount, M = mStep, N = mTapCount;
    const int channels = GetChannelCount();
    const Int64 K = (L * N + 1) / L;
    // Positions h count in 1/L of a source frame. This start puts the first window exactly N
    // frames before the chunk, also for L = 1, where K is N + 1 and not N. With L = 2, M = 3, N =
    // 4: K = 4 and h0 = 2, so output 0 uses row 0 from frame -4, and output 1 (h = 5) uses row 1
    // from frame -3.
    const Int64 h0 = (K + 1) * L - L * N;
    const auto& table = *mDoubleCoefficients;
    for (Int64 j = 0; j < mChunkOutputFrames; ++j) {
        const Int64 h = h0 + j * M;
        const double* row = table.GetPhase(static_cast<int>(h % L));
        // Negative frame indexes are expected here: the buffer must keep the N frames before the
        // chunk readable in front of this pointer.
        const float* in = chunk + (h / L - (K + 1)) * channels + channel;
        double acc = 0.0;
        for (Int64 t = 0; t < N; ++t)
            acc += static_cast<double>(in[t * channels]) * row[t];
        acc = acc >= 1.0 ? 1.0 : (acc < -1.0 ? -1.0 : acc);
        destination[j * channels + channel] = static_cast<float>(acc);
    }
}

void CSampleRateConverterChunky::FilterChunk(float* destination, const float* chunk) const
{
    for (int c = 0; c < GetChannelCount(); ++c)
        FilterChunkChannel(destination, chunk, c);
}

Int64 CSampleRateConverterChunky::DoRead(const CSocketReadRequest& request)
{
    const Int64 P = request.mPosition;
    // Frames asked for with nowhere to put them are refused. Every position
    // is served (the wrapper always gives one): the chunks before the
    // stream's start are silent.
    if (request.mRequested > 0 && !request.mBuffer.mData) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    const Int64 C = mChunkOutputFrames;
    // The chunk of P, rounded toward minus infinity: chunks before the
    // stream's start read as zeros.
    Int64 c = P / C;
    // Division truncates toward zero, so only a negative position inside a chunk needs the step
    // down: with C = 4, -5 gives chunk -2, while -4 stays in chunk -1.
    if (P % C != 0 && P < 0)
        --c;
    CFrameBlock scratch(*this, 0, false);
    Int64 produced = 0;
    Int64 remaining = request.mRequested;
    while (produced < remaining) {
        CSidebandList entries;
        // The chunk read gets its own sideband list, so its entries can be rescaled and trimmed
        // before they join the caller's.
        CSocketReadRequest sub(P, request.mRequested, request.mBuffer, 0, request.mDeadline, &entries);
        sub.mControlAgent = request.mControlAgent;
        const CFramePointer view = mChunkBuffer->ReadChunks(sub, static_cast<int>(c));
        Int64 none = 0;
        if (request.MergeResultFrom(sub, none, false) < 0 || !view.mData)
            break;
        // Entry positions arrive in source frames, and the caller expects output frames.
        entries.Rescale(Int64(0), static_cast<double>(mPhaseCount) / static_cast<double>(mStep));
        const Int64 total = DoGetFrameCount();
        // Checked on every pass, after the chunk is read, so a length learned meanwhile still
        // shortens the request. With 1000 frames in total, 200 asked for at 900 become 100; at or
        // past the end nothing remains.
        if (total != kSequential && total - P < remaining)
            remaining = std::max<Int64>(total - P, 0);
        if (produced >= remaining)
            break;
        const Int64 A = c * C;
        const Int64 E = P + remaining;
        const auto* chunk = static_cast<const float*>(view.mData);
        // With C = 4 and 7 frames asked for at 6, chunk 1 gives frames 6 and 7 by copy, chunk 2 is
        // filtered in place at offset 2, and chunk 3 gives frame 12 by copy.
        if (A >= P && E >= A + C) {
            FilterChunk(static_cast<float*>(Offset(request.mBuffer, A - P).mData), chunk);
            produced += C;
        } else if (P < A + C && A < E) {
            // FilterChunk writes a full chunk each time, which would overrun the caller's buffer
            // at an edge, so the wanted part is copied out of scratch.
            const int code = scratch.Resize(C, false, nullptr, false);
            if (code != 0) {
                request.SetResult(code, -1, false);
                break;
            }
            FilterChunk(static_cast<float*>(scratch.mData), chunk);
            const Int64 from = std::max(P, A);
            const Int64 to = std::min(A + C, E);
            request.mBuffer.mOps->Copy(Offset(request.mBuffer, from - P), Offset(scratch, from - A), to - from);
            produced += to - from;
            entries.Trim(from, to);
        } else {
            break;
        }
        request.mSidebandList->AppendAll(entries);
        ++c;
    }
    request.SetResult(0, std::min(produced, remaining), false);
    return request.Finish();
}
