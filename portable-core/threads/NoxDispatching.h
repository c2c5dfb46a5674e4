#pragma once

#include <functional>

// Anything that takes tasks to run later on a thread of its own.
class NoxDispatching {
public:
    virtual void dispatch_async(const std::function<void()>& task) = 0;
    virtual void dispatch_async(std::function<void()>&& task) = 0;
    virtual ~NoxDispatching() = default;
};
