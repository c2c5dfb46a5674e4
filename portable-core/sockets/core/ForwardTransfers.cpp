/*
 * Runs the hooks of a forward socket around one transfer and finds the socket behind forwards that
 * add nothing. Read and write share the Forward template, which fixes the order of begin, transfer
 * and end, while their lambdas place the peek after the read or before the write. A peek reports
 * failure through its own write request, whose result is then merged into the outer request.
 */
#include "portable-core/sockets/core/ForwardTransfers.h"

#include <algorithm>
#include <typeinfo>

#include "portable-core/sockets/core/CDataForwardPullSocket.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"

namespace {

// Begin; a request that failed already ends there with nothing moved; else
// the transfer, with ForwardAbort when an exception leaves it; end.
template <typename Request, typename Transfer>
Int64 Forward(CDataSocket& self, const Request& R, Transfer transfer)
{
    self.ForwardBegin(R);
    // A request that has failed by now gets neither ForwardEnd nor ForwardAbort.
    if (R.mResult < 0) {
        R.mTransferred = 0;
        return R.Finish();
    }
    Int64 n = 0;
    try {
        n = transfer();
    } catch (...) {
        self.ForwardAbort(R);
        throw;
    }
    self.ForwardEnd(R, n);
    return n;
}

} // namespace

Int64 ForwardRead(CDataSocket& self, CDataPullSocket* inner, const CSocketReadRequest& R)
{
    return Forward(self, R, [&] {
        Int64 n = 0;
        if (inner) {
            n = inner->Read(R);
        } else {
            R.SetResult(kSocketStateError, 0, false);
            n = R.Finish();
        }
        self.ForwardAcquired(R);
        // An inner read may answer kSequential, an unknown count; the peek then covers the
        // requested frames.
        CSocketWriteRequest W(R, R.mPosition, nullptr, n == kSequential ? R.mRequested : n, R.mBuffer);
        const Int64 k = self.ForwardPeek(W);
        if (W.mResult < 0) {
            // If 480 frames were read and the peek failed after 100, the read reports 100. An
            // unknown count is negative, so min keeps it.
            Int64 frames = std::min(n, k);
            R.MergeResultFrom(W, frames, false);
            n = R.Finish();
        }
        return n;
    });
}

Int64 ForwardWrite(CDataSocket& self, CDataPushSocket* inner, const CSocketWriteRequest& R)
{
    return Forward(self, R, [&] {
        self.ForwardAcquired(R);
        CSocketWriteRequest W(R, R.mPosition, nullptr, R.mRequested, R.mBuffer);
        Int64 k = self.ForwardPeek(W);
        // The peek runs first so that a failure here keeps the frames from reaching the inner
        // socket.
        if (W.mResult < 0) {
            R.MergeResultFrom(W, k, false);
            return R.Finish();
        }
        if (inner)
            return inner->Write(R);
        R.SetResult(kSocketStateError, 0, false);
        return R.Finish();
    });
}

CDataPullSocket::PassKind CDataPullSocket::LearnPassKind() const
{
    // Learned once: the dynamic type stays the same from the end of the
    // socket's construction to the start of its destruction, while it is read.
    const std::type_info& type = typeid(*this);
    // typeid matches the exact class only, so a subclass, which may override hooks, counts as kOwn
    // and is not skipped.
    const PassKind kind = type == typeid(CDataForwardPullSocket)    ? PassKind::kBareDataForward
                          : type == typeid(CSoundForwardPullSocket) ? PassKind::kBareSoundForward
                                                                    : PassKind::kOwn;
    // Relaxed order is enough: threads that race here store the same value, and no other data
    // depends on it.
    mPassKind.store(static_cast<uint8_t>(kind), std::memory_order_relaxed);
    return kind;
}

CDataPullSocket* SkipBareForwardSockets(CDataPullSocket* socket)
{
    for (;;) {
        CDataPullSocket* inner = nullptr;
        switch (socket->GetPassKind()) {
        case CDataPullSocket::PassKind::kBareDataForward:
            inner = static_cast<CDataForwardPullSocket*>(socket)->CDataForwardPullSocket::GetInner().get();
            break;
        case CDataPullSocket::PassKind::kBareSoundForward:
            inner = static_cast<CSoundForwardPullSocket*>(socket)->CSoundForwardPullSocket::GetInner().get();
            break;
        default:
            break;
        }
        // A forward without an inner socket is returned itself, as its own read must report the
        // state error. The pointer returned holds no reference.
        if (!inner)
            return socket;
        socket = inner;
    }
}
