/*
 * Resamples written frames by a ratio of L / M and pushes the result downstream as floats. Each
 * write appends input to a block of held frames, filters as many outputs as have their whole
 * window there, and passes them on. Input and output positions persist between writes, so a stream
 * must be written contiguously. What a window still needs stays at the front of the block for the
 * next write. A flush at the end can push a tail of extra frames so that the last outputs
 * complete.
 */
#include "portable-core/sound/resampling/CPushSampleRateConverterExact.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/buffers/CSoundConverterOutputSocket.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/sound/resampling/PolyphaseFilterBlock.h"

namespace {

constexpr int kInt16 = 2;
constexpr int kFloat = 6;

// L = 0 or M = 0 divides by zero. With fewer than one tap the held count
// (N - 1) >> 1 is negative and no window ever starts inside the held frames:
// the converter would never take a frame.
const CSoundPushSocket& CheckedDownstream(const CCountedPtr<CSoundPushSocket>& downstream,
                                          const CResamplingFilterSpec& spec)
{
    if (!downstream || downstream->GetSampleRate() <= 0 ||
        spec.mPhaseCount < 1 || spec.mStep < 1 || spec.mTapCount < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *downstream;
}

CSoundTraits InputTraits(const CSoundPushSocket& downstream, const CResamplingFilterSpec& spec,
                         const CSampleType& inputType)
{
    // The input rate follows from the output rate: 48000 * 147 / 160 = 44100. The product is
    // formed in 64 bits, as a large step could overflow an int.
    return CSoundTraits(inputType, downstream.GetChannelCount(),
                        static_cast<int>(static_cast<Int64>(downstream.GetSampleRate()) * spec.mStep /
                                         spec.mPhaseCount));
}

// The filter writes floats, so a downstream of another sample type gets a converting socket in
// front of it.
CCountedPtr<CSoundPushSocket> FloatDownstream(const CCountedPtr<CSoundPushSocket>& downstream)
{
    if (downstream->GetSampleType() == kFloat)
        return downstream;
    return CCountedPtr<CSoundPushSocket>(
        new CSoundConverterOutputSocket(downstream, kFloat, CCountedPtr<CSampleFunnel::Filter>(), 4096));
}

CDataTraits FloatFrames(int channels)
{
    CDataTraits traits;
    traits.mFrameSize = 4 * channels;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}

// Rounds up to a multiple of 16: 1000 becomes 1008. Negative sizes become 0 because the blocks are
// allocated before the constructor body rejects such a size.
Int64 RoundedInput(const Int64& blockFrames) { return (std::max<Int64>(blockFrames, 0) + 15) & ~Int64(15); }

// Room for every output a full input block can complete in one step.
Int64 OutputFrames(const Int64& inputFrames, const CResamplingFilterSpec& spec)
{
    const Int64 L = spec.mPhaseCount, M = spec.mStep;
    // For 1008 input frames, 32 taps and 160 / 147 this is (1040 * 160 + 146) / 147 + 16 = 1148.
    return ((inputFrames + spec.mTapCount) * L + M - 1) / M + 16;
}

CFramePointer Offset(CFramePointer frames, const Int64& count)
{
    frames.mData = static_cast<unsigned char*>(frames.mData) + count * frames.mFrameSize;
    return frames;
}

}  // namespace

// CheckedDownstream runs in the first base initializer, so the later ones may use the pointer and
// divide by the spec's counts. Sizes are worked out again from the parameters, which keeps them
// independent of the order in which members are declared.
CPushSampleRateConverterExact::CPushSampleRateConverterExact(const CCountedPtr<CSoundPushSocket>& downstream,
                                                             const CResamplingFilterSpec& spec,
                                                             const CSampleType& inputType, bool useDouble,
                                                             const Int64& blockFrames, bool includeTail)
    : CSoundPushSocket(InputTraits(CheckedDownstream(downstream, spec), spec, inputType)),
      CSampleRateConverterExactBase(spec, useDouble),
      mDownstream(FloatDownstream(downstream)),
      mInputBlock(*this, RoundedInput(blockFrames), true),
      mOutputBlock(FloatFrames(downstream->GetChannelCount()), OutputFrames(RoundedInput(blockFrames), spec), true),
      mInputCapacity(RoundedInput(blockFrames)),
      mOutputCapacity(OutputFrames(RoundedInput(blockFrames), spec)),
      mHeldFrames((spec.mTapCount - 1) >> 1),
      mIncludeTail(includeTail)
{
    // Six windows, 192 frames for 32 taps, leave room for new input beside the frames held for the
    // next window.
    if ((inputType != kInt16 && inputType != kFloat) || blockFrames < 128 || blockFrames < 6 * Int64(mTapCount))
        NoxThrowIfFailed(kSocketParameterError);
    if (!mInputBlock.mData || !mOutputBlock.mData)
        NoxThrowIfFailed(kNoxResultOutOfMemory);
}

CPushSampleRateConverterExact::~CPushSampleRateConverterExact() = default;

Int64 CPushSampleRateConverterExact::DoWrite(const CSocketWriteRequest& request)
{
    const Int64 P = request.mPosition;
    const Int64 L = mPhaseCount, M = mStep, N = mTapCount;
    // Frames of the window that lie before its centre: 15 of 32 taps.
    const Int64 h = (N - 1) >> 1;
    // kSequential here means that no write has fixed the start of the stream yet.
    if (mNextInputPosition == kSequential) {
        if (P == kSequential || P == kInherit) {
            mNextInputPosition = 0;
            mNextOutputPosition = 0;
        } else if (P < 0) {
            // No stream position is negative, and (P L + M - 1) / M, which
            // truncates toward zero, would not be the first output at or
            // after a negative P: refused.
            request.SetResult(kSocketParameterError, 0, false);
            return request.Finish();
        } else {
            mNextInputPosition = P;
            // The first output at or after P, rounded up: for P = 1000 and 160 / 147 it is 160146
            // / 147 = 1089.
            mNextOutputPosition = (P * L + M - 1) / M;
        }
        // The h frames before the first input count as held, so the first output has the left part
        // of its window.
        mFirstHeldPosition = mNextInputPosition - mHeldFrames;
    } else if (P != kSequential && P != kInherit && P != mNextInputPosition) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    if (request.mRequested > 0 && !request.mBuffer.mData) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }

    const Int64 K = request.mRequested;
    CFramePointer source = request.mBuffer;
    Int64 consumed = 0;
    try {
        while (consumed < K) {
            // First input frame that the next output needs. Outputs only move forward, so held
            // frames before it are no longer used.
            const Int64 ws = mNextOutputPosition * M / L - h;
            if (ws < mFirstHeldPosition)
                break;
            const Int64 avail = mFirstHeldPosition + mHeldFrames - ws;
            if (avail < 0)
                break;
            // Takes no more than fits behind the frames that are kept; a longer request goes round
            // the loop again.
            const Int64 take = std::min(K - consumed, mInputCapacity - avail);
            // Moves the kept frames to the front. The filter call below relies on the window of
            // the next output starting at frame 0 of the block.
            if (ws > mFirstHeldPosition) {
                mOps->Copy(mInputBlock, Offset(mInputBlock, ws - mFirstHeldPosition), avail);
                mFirstHeldPosition = ws;
                mHeldFrames = avail;
            }
            if (take > 0) {
                request.mBuffer.mOps->Copy(Offset(mInputBlock, mHeldFrames), source, take);
                source = Offset(source, take);
                consumed += take;
                mHeldFrames += take;
            }
            const Int64 oldIn = mNextInputPosition;
            mNextInputPosition += take;
            // Outputs below outEnd have all N taps within the input received so far; N - h is the
            // part of the window from its centre on.
            const Int64 outEnd = (mNextInputPosition + 1 - (N - h)) * L / M;
            const Int64 nOut = std::min(outEnd - mNextOutputPosition, mOutputCapacity);
            // No output is complete yet. Going round again helps only if input was taken;
            // otherwise the loop would never end.
            if (nOut <= 0) {
                if (take <= 0)
                    break;
                continue;
            }
            const Int64 product = mNextOutputPosition * M;
            // The remainder of the position divided by L selects the filter phase: output 1089
            // gives 160083, which is input frame 1000 and phase 83 of 160.
            const int32_t phase = static_cast<int32_t>(product - product / L * L);
            PolyphaseFilterBlock(static_cast<float*>(mOutputBlock.mData), mInputBlock.mData, *this, phase, nOut,
                                 *this);

            CSidebandList entries(*request.mSidebandList, oldIn, mNextInputPosition);
            // Entry positions count input frames while the write below counts output frames, hence
            // the factor L / M.
            entries.Rescale(Int64(0), static_cast<double>(L) / static_cast<double>(M));
            // The raise bits are removed so that a downstream failure can come back in the result
            // and be merged into the writer's request.
            CSocketWriteRequest write(mNextOutputPosition, nOut, mOutputBlock,
                                      request.mFlags & ~CSocketRequest::kRaiseBits, request.mDeadline, &entries);
            write.mControlAgent = request.mControlAgent;
            // Only frames downstream took move the output position. The rest are filtered again
            // from the held input, in the next pass or the next write.
            const Int64 taken = std::clamp<Int64>(mDownstream->Write(write), 0, nOut);
            mNextOutputPosition += taken;
            Int64 none = 0;
            if (request.MergeResultFrom(write, none, false) != 0)
                break;
        }
    } catch (int code) {
        // A failure thrown downstream ends the write as its result with the
        // frames already taken counted: escaping, it would hide how far the
        // input went, and the writer's next, contiguous write would be
        // refused. The writer's flags decide whether it is raised.
        request.SetResult(code, consumed, false);
        return request.Finish();
    }
    request.SetResult(0, consumed, false);
    return request.Finish();
}

int CPushSampleRateConverterExact::DoFlush(bool end)
{
    if (!end || !mIncludeTail)
        return 0;
    const Int64 N = mTapCount;
    // Replaces the input that would follow the centre of the last windows: 32 - 15 = 17 frames for
    // 32 taps. For input ending at E this brings outEnd to (E + 1) * L / M.
    const Int64 tail = N - ((N - 1) >> 1);
    CFrameBlock zeros(*this, tail, true);
    if (!zeros.mData)
        return 0;
    const Int64 position = mNextInputPosition == kSequential ? kSequential : mNextInputPosition;
    CSocketWriteRequest write(position, tail, zeros, CSocketRequest::kRaiseBits,
                              kLXTimeStampUnlimited);
    // The tail advances the input position like any other write, so a later write that names its
    // position must count these frames too.
    Write(write);
    return 0;
}
