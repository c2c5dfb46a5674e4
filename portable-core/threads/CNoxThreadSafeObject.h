#pragma once

#include "portable-core/threads/CNoxThreadCondition.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>

// Base for objects that hand work between threads: a recursive mutex and a
// condition signalled under it.
class CNoxThreadSafeObject {
public:
    CNoxThreadSafeObject();
    virtual ~CNoxThreadSafeObject();

    virtual void Lock();
    virtual void Unlock();
    // Call with the object locked. Positive: at most timeoutMs; 0: returns at
    // once; negative: without limit. True when woken, false on time-out.
    virtual bool Wait(const int64_t& timeoutMs);
    virtual void Signal();

private:
    CNoxThreadMutex mMutex{true};
    CNoxThreadCondition mCondition;
};
