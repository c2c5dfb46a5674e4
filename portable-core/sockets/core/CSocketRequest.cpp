#include "portable-core/sockets/core/CSocketRequest.h"

#include <exception>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"

Int64 CSocketRequest::FinishInFull() const
{
    const bool write = IsWrite();
    if (mResult >= 0 && mRequested > 0 && mTransferred < mRequested)
        mResult = write ? kSocketIOError : kSocketEndOfStream;

    if (mParent) {
        if (!write && mParent->mSidebandList) {
            mParent->mSidebandList->AppendAll(mSidebands);
            mSidebands.Clear();
        }
        // Fold only what an earlier Finish of this request did not: finishing
        // again must stay harmless, and adding the whole count each time would
        // count the same frames twice in the parent.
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
