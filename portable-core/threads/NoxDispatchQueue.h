#pragma once

#include "portable-core/threads/NoxDispatching.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// A named first-in, first-out task queue served by worker threads of its own.
// With one worker it is a serial queue. Posting never waits for a task.
class NoxDispatchQueue : public NoxDispatching {
public:
    // Starts threadCount workers; throws std::system_error when one cannot start.
    NoxDispatchQueue(const std::string& name, size_t threadCount);
    // Stops the workers: the running task completes, pending tasks are dropped.
    ~NoxDispatchQueue() override;

    NoxDispatchQueue(const NoxDispatchQueue&) = delete;
    NoxDispatchQueue& operator=(const NoxDispatchQueue&) = delete;

    void dispatch_async(const std::function<void()>& task) override;
    void dispatch_async(std::function<void()>&& task) override;

    const std::string& GetName() const;

    struct Impl;

private:
    // Shared with the workers so that a queue destroyed from one of its own
    // tasks stays valid until that worker has left its loop.
    std::shared_ptr<Impl> mImpl;
};
