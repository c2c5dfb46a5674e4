/*
 * Writes sound frames into a data socket behind a fixed offset, which leaves room for a header.
 * DoWrite has WriteSamples transfer the frames, then updates the highest position reached and
 * flushes if asked to. Subclasses that write a header can take the length from that count at each
 * flush.
 */
#include "portable-core/sockets/endpoints/CSoundFileOutputSocket.h"

#include <algorithm>

#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/endpoints/SoundFileTransfers.h"

CSoundFileOutputSocket::CSoundFileOutputSocket(const CCountedPtr<CDataPushSocket>& sink, const CSoundTraits& traits,
                                               const Int64& dataOffset, bool flushEachWrite)
    : CSoundPushSocket(traits), mSink(sink), mDataOffset(dataOffset), mFlushEachWrite(flushEachWrite)
{
}

CSoundFileOutputSocket::~CSoundFileOutputSocket()
{
    // Virtual calls no longer reach a subclass here, so a subclass with its own DoFlush must call
    // FlushQuietly in its own destructor.
    FlushQuietly();
}

void CSoundFileOutputSocket::FlushQuietly()
{
    try {
        Flush(true);
    } catch (...) {
        // A destructor cannot report; the file keeps its last good header.
    }
}

Int64 CSoundFileOutputSocket::FrameRatio() const
{
    return sound_file_transfers::FrameRatio(mFrameSize, mSink.get());
}

Int64 CSoundFileOutputSocket::DoWrite(const CSocketWriteRequest& request)
{
    const Int64 result = WriteSamples(request);
    // Rewriting earlier frames must not shrink the count: after reaching frame 100, a rewrite of
    // frames 0 to 10 leaves it at 100. It is updated before the flush so that a header written
    // there covers this write.
    mFramesWritten = std::max(mFramesWritten, mPosition);
    if (mFlushEachWrite)
        Flush(false);
    return result;
}

Int64 CSoundFileOutputSocket::WriteSamples(const CSocketWriteRequest& request)
{
    sound_file_transfers::Window window;
    if (!sound_file_transfers::PlaceRequest(request, mSink.get(), mFrameSize, mPosition, mFrameLimit, window))
        return request.Finish();
    const Int64 ratio = window.ratio;
    // The positions are converted in a copy, which keeps the caller's list in sound frames.
    CSidebandList sidebands;
    sidebands.AppendAll(*request.mSidebandList);
    sidebands.Rescale(mDataOffset, static_cast<double>(ratio));

    const CFramePointer from = sound_file_transfers::AsDataFrames(request.mBuffer, *mSink);
    CSocketWriteRequest derived(request, ratio * window.position + mDataOffset, &sidebands, ratio * window.frames,
                                from);
    Int64 frames = 0;
    if (window.frames > 0) {
        mSink->Write(derived);
        // A partial frame at the end is not counted: 10 bytes at ratio 4 advance the position by
        // 2.
        frames = derived.mTransferred / ratio;
    } else {
        derived.SetResult(0, 0, false);
    }
    mPosition += frames;
    request.MergeResultFrom(derived, frames, false);
    return request.Finish();
}

int CSoundFileOutputSocket::DoFlush(bool final)
{
    if (!mSink)
        return kSocketStateError;
    mSink->Flush(final);
    return 0;
}
