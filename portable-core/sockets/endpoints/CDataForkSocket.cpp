/*
 * Passes each written block to the outputs in slot order, on the calling thread. The lock guards
 * only the array: DoWrite and DoFlush fetch one slot at a time through OutputAt and call the
 * output with the lock released, so the array may change between any two steps. An empty slot is a
 * place still to be filled, and a write waits for it.
 */
#include "portable-core/sockets/endpoints/CDataForkSocket.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/core/WaitForDeadline.h"

namespace {

constexpr Int64 kFirstOutputWaitNs = 10'000'000;
constexpr Int64 kEmptySlotWaitNs = 1'000'000;

}  // namespace

CDataForkSocket::CDataForkSocket(const CDataTraits& traits, bool waitForOutputs) : mWaitForOutputs(waitForOutputs)
{
    static_cast<CDataTraits&>(*this) = traits;
}

CDataForkSocket::~CDataForkSocket() = default;

int CDataForkSocket::GetOutputCount() const
{
    std::lock_guard<std::mutex> hold(mLock);
    return mOutputs.GetCount();
}

CCountedPtr<CDataPushSocket>& CDataForkSocket::Output(int index)
{
    std::lock_guard<std::mutex> hold(mLock);
    if (index < 0 || index >= mOutputs.GetCount())
        return mNullOutput;
    return mOutputs[index];
}

int CDataForkSocket::AddOutput(const CCountedPtr<CDataPushSocket>& output)
{
    // A null output passes the check and adds an empty slot, which SetOutput can fill later.
    if (output && !output->IsCompatible(*this))
        NoxThrowIfFailed(kSocketParameterError);
    std::lock_guard<std::mutex> hold(mLock);
    return mOutputs.Append(output) == 0 ? 0 : kNoxResultOutOfMemory;
}

void CDataForkSocket::RemoveOutput(const CCountedPtr<CDataPushSocket>& output)
{
    // Declared before the lock, so a last reference dies after it is released.
    CCountedPtr<CDataPushSocket> removed;
    std::lock_guard<std::mutex> hold(mLock);
    for (int i = 0; i < mOutputs.GetCount(); ++i) {
        if (mOutputs[i].get() == output.get()) {
            removed = mOutputs[i];
            RemoveLocked(i);
            return;
        }
    }
}

void CDataForkSocket::RemoveOutputAt(int index)
{
    // Outlives the inner block, so a last reference is dropped, and the socket destroyed, only
    // after the lock is released.
    CCountedPtr<CDataPushSocket> removed;
    {
        std::lock_guard<std::mutex> hold(mLock);
        if (index < 0 || index >= mOutputs.GetCount())
            return;
        removed = mOutputs[index];
        RemoveLocked(index);
    }
}

bool CDataForkSocket::SetOutput(int index, const CCountedPtr<CDataPushSocket>& output)
{
    if (output && !output->IsCompatible(*this))
        NoxThrowIfFailed(kSocketParameterError);
    // Declared before the lock for the same reason: the old output is released after the unlock.
    CCountedPtr<CDataPushSocket> replaced;
    std::lock_guard<std::mutex> hold(mLock);
    if (index < 0 || index >= mOutputs.GetCount())
        return false;
    replaced = mOutputs[index];
    mOutputs[index] = output;
    return true;
}

void CDataForkSocket::RemoveLocked(int index)
{
    mOutputs.RemoveAt(index);
}

CCountedPtr<CDataPushSocket> CDataForkSocket::OutputAt(int index, int& count) const
{
    // The returned copy holds a reference, so the output survives being removed by another thread
    // while the caller uses it.
    std::lock_guard<std::mutex> hold(mLock);
    count = mOutputs.GetCount();
    if (index < 0 || index >= count)
        return nullptr;
    return mOutputs[index];
}

Int64 CDataForkSocket::DoWrite(const CSocketWriteRequest& request)
{
    auto timedOut = [&request]() {
        request.SetResult(kSocketTimeout, 0, false);
        return request.Finish();
    };

    int count = 0;
    // Only the count matters here; the returned reference is dropped at once.
    OutputAt(0, count);
    while (mWaitForOutputs && count == 0) {
        if (!WaitForDeadline(request.mDeadline, request.mControlAgent, kFirstOutputWaitNs))
            return timedOut();
        OutputAt(0, count);
    }

    // With auxiliary type 3 the request names a single output, compared by address; the other
    // slots are passed over.
    const CDataPushSocket* target =
        request.mAuxParType == 3 ? reinterpret_cast<const CDataPushSocket*>(request.mAuxPar) : nullptr;

    Int64 largest = 0;
    for (int i = 0;;) {
        CCountedPtr<CDataPushSocket> output = OutputAt(i, count);
        // Each poll refreshes the count too, so the wait ends when the slot is filled, when it is
        // removed, or at the deadline.
        while (!output && i < count) {
            if (!WaitForDeadline(request.mDeadline, request.mControlAgent, kEmptySlotWaitNs))
                return timedOut();
            output = OutputAt(i, count);
        }
        if (i >= count)
            break;

        if (!target || output.get() == target) {
            // Each output gets its own derived request, so its transferred count can be read apart
            // from the others'.
            CSocketWriteRequest derived(request, kInherit, nullptr, kSequential, CFramePointer());
            output->Write(derived);
            largest = std::max(largest, derived.mTransferred);
            Int64 frames = 0;
            if (request.MergeResultFrom(derived, frames, false) != 0)
                break;
        }

        // A removed output leaves the next one at the same index.
        int unused = 0;
        // Step on only if the slot still holds what was just written. With A, B, C and A removed
        // during its write, B moves to index 0 and is written next. An output put into this slot
        // by SetOutput meanwhile gets the block as well.
        if (OutputAt(i, unused).get() == output.get())
            ++i;
    }

    // Outputs that took 64 and 48 frames give 64.
    request.SetResult(0, largest, false);
    return request.Finish();
}

int CDataForkSocket::DoFlush(bool final)
{
    for (int i = 0;; ++i) {
        int count = 0;
        CCountedPtr<CDataPushSocket> output = OutputAt(i, count);
        if (i >= count)
            break;
        // Unlike a write, a flush skips empty slots without waiting.
        if (output)
            output->Flush(final);
    }
    return 0;
}
