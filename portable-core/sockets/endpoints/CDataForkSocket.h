#pragma once

#include <mutex>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/TBarebonesLazyArray.h"
#include "portable-core/sockets/core/CDataPushSocket.h"

// Copies every block written to it into its outputs, one after another on
// the writer's thread. Outputs may be added, removed or filled from other
// threads while a write runs: the array is guarded by a lock, and a write
// holds a counted reference to each output only while it writes it, never
// the lock.
class CDataForkSocket : public CDataPushSocket {
public:
    // With waitForOutputs set, a write that finds no output waits for one
    // until its deadline.
    CDataForkSocket(const CDataTraits& traits, bool waitForOutputs);
    ~CDataForkSocket() override;

    virtual int GetOutputCount() const;
    // The slot itself, for the thread that owns the fork while no other
    // thread changes the outputs; the null member for an index out of range.
    virtual CCountedPtr<CDataPushSocket>& Output(int index);
    // Throws kSocketParameterError for traits that do not match; 0, or
    // kNoxResultOutOfMemory when the array cannot grow.
    virtual int AddOutput(const CCountedPtr<CDataPushSocket>& output);
    // Removes the first slot holding that very socket.
    virtual void RemoveOutput(const CCountedPtr<CDataPushSocket>& output);
    virtual void RemoveOutputAt(int index);
    // Replaces the output in a slot under the lock, so another thread may
    // fill an empty slot while a write waits for it; false out of range.
    bool SetOutput(int index, const CCountedPtr<CDataPushSocket>& output);

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

private:
    // The output in slot index (null when empty) and the slot count, read
    // together under the lock.
    CCountedPtr<CDataPushSocket> OutputAt(int index, int& count) const;
    void RemoveLocked(int index);

    mutable std::mutex mLock;
    TBarebonesLazyArray<CCountedPtr<CDataPushSocket>> mOutputs;
    CCountedPtr<CDataPushSocket> mNullOutput;
    bool mWaitForOutputs;
};
