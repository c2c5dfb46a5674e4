#include "portable-core/sockets/core/ForwardTransfers.h"

#include <algorithm>

Int64 ForwardRead(CDataSocket& self, CDataPullSocket* inner, const CSocketReadRequest& R)
{
    self.ForwardBegin(R);
    if (R.mResult < 0) {
        R.mTransferred = 0;
        return R.Finish();
    }
    Int64 n = 0;
    try {
        if (inner) {
            n = inner->Read(R);
        } else {
            R.SetResult(kSocketStateError, 0, false);
            n = R.Finish();
        }
        self.ForwardAcquired(R);
        CSocketWriteRequest W(R, R.mPosition, nullptr, n == kSequential ? R.mRequested : n, R.mBuffer);
        const Int64 k = self.ForwardPeek(W);
        if (W.mResult < 0) {
            Int64 frames = std::min(n, k);
            R.MergeResultFrom(W, frames, false);
            n = R.Finish();
        }
    } catch (...) {
        self.ForwardAbort(R);
        throw;
    }
    self.ForwardEnd(R, n);
    return n;
}

Int64 ForwardWrite(CDataSocket& self, CDataPushSocket* inner, const CSocketWriteRequest& R)
{
    self.ForwardBegin(R);
    if (R.mResult < 0) {
        R.mTransferred = 0;
        return R.Finish();
    }
    Int64 n = 0;
    try {
        self.ForwardAcquired(R);
        CSocketWriteRequest W(R, R.mPosition, nullptr, R.mRequested, R.mBuffer);
        Int64 k = self.ForwardPeek(W);
        if (W.mResult < 0) {
            R.MergeResultFrom(W, k, false);
            n = R.Finish();
        } else if (inner) {
            n = inner->Write(R);
        } else {
            R.SetResult(kSocketStateError, 0, false);
            n = R.Finish();
        }
    } catch (...) {
        self.ForwardAbort(R);
        throw;
    }
    self.ForwardEnd(R, n);
    return n;
}
