/*
 * Reads interleaved frames into one staging block and spreads them over a separate plane for each
 * channel. A long read is cut into chunks no larger than the block, and each chunk's result is
 * merged into the caller's request before the next begins. The block belongs to the object, so two
 * reads of it must not overlap.
 */
#include "portable-core/sockets/adapters/CSoundChannelDeinterleaver.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/SoundLoopsRecords.h"
#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

// Called from the first base initializer, so a null upstream throws before mStagingBlock
// dereferences it.
const CSoundPullSocket& CheckedUpstream(const CCountedPtr<CSoundPullSocket>& upstream, const Int64& step)
{
    if (!upstream || step < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *upstream;
}

} // namespace

CSoundChannelDeinterleaver::CSoundChannelDeinterleaver(const CCountedPtr<CSoundPullSocket>& upstream,
                                                       const Int64& step)
    : CDataTraits(CheckedUpstream(upstream, step)), mUpstream(upstream), mStagingBlock(*upstream, step, false)
{
}

CSoundChannelDeinterleaver::~CSoundChannelDeinterleaver()
{
    mUpstream.reset();
}

Int64 CSoundChannelDeinterleaver::Read(const CSocketRequest& request, void* const* planes)
{
    const int channels = mUpstream->GetChannelCount();
    // The cursor array below has 64 slots, one for each channel.
    if (channels <= 0 || channels > 64) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    void* cursor[64];
    // Nothing here moves the cursors between chunks; the loop relies on SoundLoopsDeinterleave for
    // that, working on a copy of the caller's array.
    std::copy(planes, planes + channels, cursor);
    const int width = mUpstream->GetSampleType().GetBytesPerSample();
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    Int64 done = 0;
    while (done < requested) {
        // With a block of 400, a read of 1000 frames at 50 becomes 400 at 50, 400 at 450 and 200
        // at 850.
        const Int64 chunk = std::min(requested - done, mStagingBlock.mCount);
        CSidebandList entries;
        const Int64 position = request.mPosition == kSequential ? kSequential : request.mPosition + done;
        CSocketReadRequest part(request, position, &entries, chunk, mStagingBlock);
        const Int64 got = std::clamp<Int64>(mUpstream->Read(part), 0, chunk);
        request.mSidebandList->AppendAll(entries);
        if (got > 0) {
            void* interleaved = mStagingBlock.mData;
            SoundLoopsChannelContext record{cursor, &interleaved, static_cast<int32_t>(got), channels, width, 0};
            SoundLoopsDeinterleave(&record);
        }
        Int64 none = 0;
        const int32_t merged = request.MergeResultFrom(part, none, false);
        // Added before the break, so frames already written to the planes count even when the
        // merged result ends the read.
        done += got;
        if (merged != 0)
            break;
    }
    request.SetResult(0, done, false);
    return request.Finish();
}

CCountedPtr<CSoundPullSocket> CSoundChannelDeinterleaver::GetSource() const
{
    return mUpstream;
}
