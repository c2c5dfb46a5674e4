#pragma once

#include "platform/dispatch/DispatchQueueObject.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// A serial queue with a worker thread of its own. Blocks run one at a time in
// the order of their due time (submission order among equal times). The
// worker holds the queue alive: the last Release only asks it to finish what
// is queued, after which the worker deletes the queue, so a release from one
// of the queue's own blocks is safe.
class DispatchSerialQueueObject : public DispatchQueueObject {
public:
    explicit DispatchSerialQueueObject(std::string label);

    void Submit(dispatch_time_t due, dispatch_block_t block) override;
    void Retain() override;
    void Release() override;

    const std::string& GetLabel() const { return mLabel; }
    // True on the worker thread of this queue.
    bool IsCurrent() const;

private:
    ~DispatchSerialQueueObject() override = default;
    void Run();

    const std::string mLabel;
    std::atomic<int64_t> mReferences{1};
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    // Due time and submission number, so equal times keep their order.
    std::map<std::pair<dispatch_time_t, uint64_t>, dispatch_block_t> mBlocks;
    uint64_t mNextNumber = 0;
    bool mClosing = false;
    std::thread::id mWorkerId;
};
