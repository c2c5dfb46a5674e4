/*
 * Reads one block from each mono source into its own plane, then interleaves the planes into the
 * caller's buffer, repeating until the request is filled, a source falls short or a failure is
 * merged in. The source list is checked while the base class is built, before any member uses the
 * count. One plane block is reused by each pass, so its frame count is the largest step taken at
 * once.
 */
#include "portable-core/sockets/adapters/CSoundChannelInterleaverSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

CSoundTraits JoinedTraits(int count, const CCountedPtr<CSoundPullSocket>* sources, const Int64& step)
{
    if (count < 1 || count > 64 || !sources || !sources[0] || step < 1)
        NoxThrowIfFailed(kSocketParameterError);
    const CSoundPullSocket& first = *sources[0];
    for (int i = 0; i < count; ++i)
        if (!sources[i] || sources[i]->GetChannelCount() != 1 ||
            sources[i]->GetSampleRate() != first.GetSampleRate() ||
            sources[i]->GetSampleType() != first.GetSampleType())
            NoxThrowIfFailed(kSocketParameterError);
    return CSoundTraits(first.GetSampleType(), count, first.GetSampleRate());
}

// Sources that read one stream (the selectors of an adapter chain) report
// the same entries; each goes to the reader once, not once per channel.
void AppendNew(CSidebandList& list, const CSidebandList& entries)
{
    // Only entries listed before this call are compared, so a new entry that one source reports
    // twice is kept twice. Tags match by identity, not content: the same tag object at position
    // 960 in the same band is dropped when a second source reports it.
    const int before = list.GetCount();
    for (int k = 0; k < entries.GetCount(); ++k) {
        const CSidebandEntry entry = entries.GetItem(k);
        bool seen = false;
        for (int j = 0; j < before && !seen; ++j) {
            const CSidebandEntry other = list.GetItem(j);
            seen = other.mTag.get() == entry.mTag.get() && other.mPosition == entry.mPosition &&
                   other.mBand == entry.mBand;
        }
        if (!seen)
            list.Append(entry);
    }
}

} // namespace

// The base traits must exist before the interleaver and the plane block, which are both built from
// them.
CSoundChannelInterleaverSocket::CSoundChannelInterleaverSocket(int count, const CCountedPtr<CSoundPullSocket>* sources,
                                                               const Int64& step)
    : CSoundPullSocket(JoinedTraits(count, sources, step)),
      mSourceCount(count),
      mSources(new CCountedPtr<CSoundPullSocket>[static_cast<size_t>(count)]),
      mInterleaver(new CSoundChannelInterleaver(*this)),
      mPlaneBlock(*this, step, false)
{
    std::copy(sources, sources + count, mSources.get());
}

CSoundChannelInterleaverSocket::~CSoundChannelInterleaverSocket()
{
    for (int i = mSourceCount - 1; i >= 0; --i)
        mSources[static_cast<size_t>(i)].reset();
    mSources.reset();
    mInterleaver.reset();
}

Int64 CSoundChannelInterleaverSocket::DoRead(const CSocketReadRequest& request)
{
    const int count = mSourceCount;
    const int width = GetSampleType().GetBytesPerSample();
    const Int64 span = mPlaneBlock.mCount;
    void* planes[64];
    // One block of span joined frames is cut into count planes of span samples. With 2-byte
    // samples and a span of 480, plane 1 starts at byte 960.
    for (int i = 0; i < count; ++i)
        planes[i] = static_cast<char*>(mPlaneBlock.mData) + static_cast<Int64>(i) * width * span;

    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    CFramePointer destination = request.mBuffer;
    Int64 done = 0;
    while (done < requested) {
        const Int64 asked = std::min(requested - done, span);
        // Shrinks to the shortest source: if 480 frames are asked and two sources give 480 and
        // 300, 300 frames are joined and the loop ends.
        Int64 chunk = asked;
        const Int64 position = request.mPosition == kSequential ? kSequential : request.mPosition + done;
        for (int i = 0; i < count; ++i) {
            CSoundPullSocket& source = *mSources[static_cast<size_t>(i)];
            CFramePointer plane;
            // The plane takes on the mono source's frame layout, not the joined one.
            static_cast<CDataTraits&>(plane) = source;
            plane.mData = planes[i];
            CSidebandList entries;
            CSocketReadRequest part(request, position, &entries, asked, plane);
            const Int64 got = std::clamp<Int64>(source.Read(part), 0, asked);
            AppendNew(*request.mSidebandList, entries);
            Int64 none = 0;
            request.MergeResultFrom(part, none, false);
            chunk = std::min(chunk, got);
        }
        mInterleaver->Interleave(destination, planes, chunk);
        destination = AdvanceFrames(destination, chunk);
        done += chunk;
        if (chunk < asked || request.mResult < 0)
            break;
    }
    request.SetResult(0, done, false);
    return request.Finish();
}

Int64 CSoundChannelInterleaverSocket::DoGetFrameCount() const
{
    return mSources[0]->GetFrameCount();
}
