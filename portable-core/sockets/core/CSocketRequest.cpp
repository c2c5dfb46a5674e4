#include "portable-core/sockets/core/CSocketRequest.h"

#include <exception>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"

int32_t CSocketRequest::SetResult(int32_t code, const Int64& frames, bool force) const
{
    if (code < 0 || mResult == 1 || force)
        mResult = code;
    if (frames >= 0)
        mTransferred = frames;
    return mResult;
}

int32_t CSocketRequest::MergeResultFrom(const CSocketRequest& source, Int64& frames, bool force) const
{
    if (frames < 0)
        frames = source.mTransferred;
    const int32_t theirs = source.mResult == 1 ? 0 : source.mResult;
    if (mResult == 1 || theirs < 0 || force)
        mResult = theirs;
    if (frames >= 0)
        mTransferred = frames;
    if (!mAttachment)
        mAttachment = source.mAttachment;
    return mResult;
}

Int64 CSocketRequest::Finish() const
{
    const bool write = IsWrite();
    if (mResult >= 0 && mRequested > 0 && mTransferred < mRequested)
        mResult = write ? kSocketIOError : kSocketEndOfStream;

    if (mParent) {
        if (!write && mParent->mSidebandList) {
            mParent->mSidebandList->AppendAll(mSidebands);
            mSidebands.Clear();
        }
        // Fold only what was not folded by an earlier Finish of this request.
        mParent->mTransferred += mTransferred - mFoldedIntoParent;
        mFoldedIntoParent = mTransferred;
    }

    if (mResult < 0) {
        if (mParent && mParent->mResult >= 0)
            mParent->mResult = mResult;
        int32_t bit;
        if (!write)
            bit = mResult == kSocketEndOfStream ? kRaiseReadEnd
                  : mResult == kSocketTimeout   ? kRaiseReadTimeout
                                                : kRaiseReadFailure;
        else
            bit = (mResult == kSocketEndOfStream || mResult == kSocketIOError) ? kRaiseWriteShort
                  : mResult == kSocketTimeout                                  ? kRaiseWriteTimeout
                                                                               : kRaiseWriteFailure;
        if (mFlags & bit)
            RaiseError(mResult);
    } else {
        mResult = 0;
    }
    return mTransferred;
}

void CSocketRequest::RaiseError(int32_t code) const
{
    if (std::uncaught_exceptions() > 0)
        return;
    if (mControlAgent && !(mFlags & kRaiseBypassAgent)) {
        mControlAgent->HandleError(code, 0);
        return;
    }
    NoxThrowResult(code);
}
