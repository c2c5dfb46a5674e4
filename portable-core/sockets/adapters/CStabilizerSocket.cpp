/*
 * Adds a settling read in front of a positioned read that does not continue where the last one
 * ended. DoRead compares the requested position with mPosition, the frame after the last one
 * delivered; on a mismatch it first issues a discarded read that ends at the target, then the
 * caller's own request. Both go to the same upstream, so their order matters, and mPosition is
 * updated after each.
 */
#include "portable-core/sockets/adapters/CStabilizerSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

const CSoundPullSocket& Checked(const CCountedPtr<CSoundPullSocket>& upstream)
{
    // Runs while the base class is being initialised, so a null upstream is rejected before
    // mDiscardBlock's initialiser dereferences it.
    if (!upstream)
        NoxThrowResult(kNoxResultInvalidPointer);
    return *upstream;
}

} // namespace

CStabilizerSocket::CStabilizerSocket(const CCountedPtr<CSoundPullSocket>& upstream, const Int64& preRoll)
    : CSoundPullSocket(Checked(upstream)), mUpstream(upstream), mDiscardBlock(*upstream, 0, false),
      mPreRoll(preRoll)
{
    static_cast<CDataTraits&>(*this) = static_cast<const CDataTraits&>(*upstream);
}

CStabilizerSocket::~CStabilizerSocket()
{
    mUpstream.reset();
}

Int64 CStabilizerSocket::DoRead(const CSocketReadRequest& request)
{
    const Int64 target = request.mPosition;
    if (target != kSequential && target != mPosition) {
        // With mPreRoll 300, a jump to 1000 starts at 700 and discards 300 frames; a jump to 200
        // is cut off at 0 and discards 200.
        const Int64 start = std::max<Int64>(target - mPreRoll, 0);
        if (start < target) {
            const Int64 discard = target - start;
            CFramePointer into = request.mBuffer;
            // The caller's buffer doubles as scratch space when it is long enough, since the real
            // read writes there afterwards. Otherwise the block is sized to the full mPreRoll,
            // which discard cannot exceed.
            if (request.mRequested < discard) {
                if (mDiscardBlock.mCount < discard) {
                    const int resized = mDiscardBlock.Resize(mPreRoll, false, nullptr, false);
                    if (resized < 0) {
                        request.SetResult(resized, 0, false);
                        return request.Finish();
                    }
                }
                into = mDiscardBlock;
            }
            if (!into.mData)
                into = request.mBuffer;
            CSidebandList dropped;
            CSocketReadRequest preRoll(request, start, &dropped, discard, into);
            const Int64 got = mUpstream->Read(preRoll);
            mPosition = start + std::max<Int64>(got, 0);
            Int64 none = 0;
            if (request.MergeResultFrom(preRoll, none, false) < 0) {
                request.SetResult(request.mResult, 0, false);
                return request.Finish();
            }
        }
    }
    const Int64 got = mUpstream->Read(request);
    // A read at a position without pre-roll (at 0, or with no pre-roll) also
    // moves the upstream there: counting on from the old position would make
    // the next sequential read a jump and pre-roll frames already read.
    mPosition = (target == kSequential ? mPosition : target) + std::max<Int64>(got, 0);
    return got;
}

Int64 CStabilizerSocket::DoGetFrameCount() const
{
    return mUpstream->GetFrameCount();
}
