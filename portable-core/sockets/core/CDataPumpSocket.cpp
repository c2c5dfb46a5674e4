#include "portable-core/sockets/core/CDataPumpSocket.h"

#include <algorithm>
#include <typeinfo>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/core/ForwardTransfers.h"

namespace {

Int64 OrZero(const Int64& position)
{
    return position == kSequential ? 0 : position;
}

CFramePointer Advanced(const CFramePointer& frames, const Int64& count)
{
    CFramePointer result = frames;
    if (result.mData)
        result.mData = static_cast<char*>(result.mData) + count * result.mFrameSize;
    return result;
}

// The source's traits, checked before anything else is built from them.
const CDataTraits& SourceTraits(const CCountedPtr<CDataPullSocket>& source)
{
    if (!source)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *source;
}

} // namespace

CDataPumpSocket::CDataPumpSocket(const CCountedPtr<CDataPullSocket>& source, const CCountedPtr<CDataPushSocket>& sink,
                                 const Int64& blockSize, CDataSocket::Progress* progress, bool zeroAfterWrite,
                                 const char* name)
    : mSource(source),
      mSink(sink),
      mBlock(SourceTraits(source), 0, false),
      mBlockFrames(blockSize),
      mProgress(progress),
      mZeroAfterWrite(zeroAfterWrite),
      mName(name, 0)
{
    static_cast<CDataTraits&>(*this) = *source;
    if (mSink && !mSink->IsCompatible(*source))
        NoxThrowResult(kSocketParameterError);
}

CDataPumpSocket::~CDataPumpSocket()
{
    mBlockSidebands.Clear();
}

Int64 CDataPumpSocket::Pump(const CSocketRequest& request, const Int64& sinkPosition)
{
    Int64 position = sinkPosition;
    return DoPump(request, &position, nullptr);
}

CCountedPtr<CCountedObject> CDataPumpSocket::CreatePumpContext(const CSocketRequest&)
{
    return nullptr;
}

int CDataPumpSocket::ProcessBlock(const CCountedPtr<CCountedObject>&, CFrameBlock&, const Int64&)
{
    return 0;
}

Int64 CDataPumpSocket::DoPump(const CSocketRequest& R, Int64* sinkPosition, CDataSocket* H)
{
    const Int64 sourceCount = mSource->GetFrameCount();

    // Limit: the request's count, else the source's; cut at the source's end.
    Int64 want = R.mRequested;
    if (want < 0)
        want = sourceCount;
    bool cut = false;
    if (want > 0 && sourceCount > 0 && R.mPosition >= 0 && sourceCount - R.mPosition < want) {
        want = sourceCount - R.mPosition;
        cut = true;
    }
    if (want == 0 || (cut && want <= 0)) {
        if (R.mResult == 1)
            R.mResult = 0;
        return R.Finish();
    }

    // Positions.
    if (R.mPosition == kInherit)
        R.mPosition = sourceCount < 0 ? kSequential : 0;
    if (*sinkPosition == kInherit)
        *sinkPosition = sourceCount < 0 ? kSequential : 0;

    // Block size.
    const Int64 chunk = want <= 0 ? mBlockFrames : std::min(want, mBlockFrames);
    if (mBlock.mCount < chunk) {
        const int rc = mBlock.Resize(chunk, true, nullptr, false);
        if (rc < 0 && R.SetResult(rc, 0, false) < 0)
            return R.Finish();
    }

    const CCountedPtr<CCountedObject> context = CreatePumpContext(R);
    // A pump of exactly this class processes no block (ProcessBlock returns
    // 0), so its blocks skip the call and the read of a cold vtable.
    const bool processesBlocks = typeid(*this) != typeid(CDataPumpSocket);
    Int64 done = 0;
    bool firstRead = true;
    bool sinkFailed = false;
    // Runs one step of a transfer; an exception passing it tells the hooks
    // about the request in progress first.
    auto guarded = [H](const CSocketRequest& inProgress, auto&& step) {
        try {
            return step();
        } catch (...) {
            if (H)
                H->ForwardAbort(inProgress);
            throw;
        }
    };

    for (;;) {
        if (mBufferStart >= mBufferEnd) {
            if (mProgress)
                mProgress->BeginBlock();
            const Int64 remaining = want - done;
            Int64 n = want <= 0 ? mBlockFrames : chunk;
            if (want > 0 && remaining < chunk) {
                if (remaining <= 0)
                    break;
                n = remaining;
            }
            mBlockSidebands.Clear();

            if (H) {
                CSocketReadRequest begin(R, R.mPosition, &mBlockSidebands, n, mBlock);
                guarded(begin, [&] { H->ForwardBegin(begin); });
                if (begin.mResult < 0) {
                    Int64 none = 0;
                    if (R.MergeResultFrom(begin, none, false) != 0)
                        break;
                }
            }

            mBufferStart = 0;
            mBufferEnd = 0;
            if (firstRead) {
                mPosition = *sinkPosition;
                firstRead = false;
            }
            CSocketReadRequest Q(R, R.mPosition, &mBlockSidebands, n, mBlock);
            const Int64 m = guarded(Q, [&] {
                // Q is live, so the bare forward sockets in front of the
                // source would only pass it on.
                const Int64 read = std::clamp<Int64>(SkipBareForwardSockets(mSource.get())->Read(Q), 0, n);
                if (H)
                    H->ForwardAcquired(Q);
                return read;
            });

            // A dry source ends the call, so it cannot spin it forever.
            if (m == 0) {
                Int64 none = 0;
                R.MergeResultFrom(Q, none, false);
                break;
            }

            if (mSink) {
                const int rc = processesBlocks ? guarded(Q, [&] { return ProcessBlock(context, mBlock, m); }) : 0;
                if (R.SetResult(rc, 0, false) < 0)
                    break;
            }

            // Entries into the sink's numbering.
            const Int64 shift = OrZero(mPosition) - OrZero(R.mPosition);
            if (shift != 0)
                mBlockSidebands.Rescale(shift, 1.0);
            mBlockBase = OrZero(mPosition);
            if (R.mPosition != kSequential)
                R.mPosition += m;

            Int64 end = m;
            if (H) {
                const Int64 peekPosition = mPosition == kInherit ? Q.mPosition : mPosition;
                CSocketWriteRequest W(Q, peekPosition, nullptr, m, mBlock);
                const Int64 k = guarded(W, [&] { return H->ForwardPeek(W); });
                if (W.mResult < 0) {
                    Int64 none = 0;
                    if (R.MergeResultFrom(W, none, false) != 0)
                        break;
                } else {
                    end = std::clamp<Int64>(k, 0, m);
                }
            }
            mBufferEnd = end;
        }

        const Int64 count = mBufferEnd - mBufferStart;
        if (count <= 0)
            continue;

        // The write carries the entries of exactly the frames it offers.
        const CFramePointer D = Advanced(mBlock, mBufferStart);
        const Int64 from = mBlockBase + mBufferStart;
        const Int64 to = from + count;
        CSidebandList picked;
        CSidebandList* entries = &mBlockSidebands;
        const bool wholeList = mBlockSidebands.IsEmpty() ||
                               (mBlockSidebands.GetHead()->mEntry.mPosition >= from &&
                                mBlockSidebands.GetTail()->mEntry.mPosition < to);
        if (!wholeList) {
            picked.AppendRange(mBlockSidebands, from, to);
            entries = &picked;
        }
        Int64 writePosition = mPosition == kInherit ? R.mPosition : mPosition;
        if (writePosition == kInherit)
            writePosition = kSequential;
        CSocketWriteRequest Wr(writePosition, count, D, 0, R.mDeadline, entries);
        Wr.mControlAgent = R.mControlAgent;
        if (R.mAuxParType == 3) {
            Wr.mAuxParType = 3;
            Wr.mAuxPar = reinterpret_cast<intptr_t>(mSource.get());
        }

        const Int64 w =
            mSink ? guarded(Wr, [&] { return std::clamp<Int64>(mSink->Write(Wr), 0, count); }) : count;
        if (w > 0 && mZeroAfterWrite)
            D.mOps->Zero(D, w);

        mBufferStart += w;
        if (mPosition != kSequential)
            mPosition += w;
        const Int64 counted = firstRead ? 0 : w;

        if (mBufferStart < mBufferEnd)
            mBlockSidebands.DropBefore(mBlockBase + mBufferStart);
        else
            mBlockSidebands.Clear();

        if (mProgress)
            mProgress->BlockDone(w);
        if (H)
            guarded(Wr, [&] { H->ForwardEnd(Wr, Wr.mTransferred); });

        // A sink that took part of the block and reported only the short
        // write is not failing: the rest waits for the next call.
        const bool partial = w > 0 && mBufferStart < mBufferEnd && Wr.mResult == kSocketIOError;
        Int64 none = 0;
        if (!partial)
            R.MergeResultFrom(Wr, none, false);
        done += counted;
        if (!partial && R.mResult < 0) {
            sinkFailed = true;
            break;
        }
        if (mBufferStart < mBufferEnd) {
            R.SetResult(kSocketStateError, -1, true);
            break;
        }
        mBufferStart = 0;
        mBufferEnd = 0;
    }

    if (!sinkFailed && mSink)
        mSink->Flush(false);
    if (R.mResult == 1)
        R.mResult = 0;
    if (done >= 0)
        R.mTransferred = done;
    return R.Finish();
}
