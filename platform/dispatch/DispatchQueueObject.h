#pragma once

#include "platform/dispatch/Dispatch.h"

// A dispatch queue. The main queue hands each block to the main run loop as
// a one-shot timer in the common modes, so the main thread runs it the next
// time it runs its loop after the block is due.
class DispatchQueueObject {
public:
    static DispatchQueueObject* Main();

    virtual ~DispatchQueueObject() = default;

    virtual void Submit(dispatch_time_t due, dispatch_block_t block);
    // The main queue lives for the process: counting is a no-op there.
    virtual void Retain() {}
    virtual void Release() {}

protected:
    DispatchQueueObject() = default;
};
