#pragma once

#include "platform/corefoundation/CFRunLoop.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// A notification port: deliveries wait in its queue until the run loop that
// holds its source runs them, in the order posted.
class IONotificationPortObject : public std::enable_shared_from_this<IONotificationPortObject> {
public:
    IONotificationPortObject();
    ~IONotificationPortObject();

    // Safe from any thread; nothing happens once the port is destroyed.
    void Post(std::function<void()> delivery);
    // Drops waiting deliveries and invalidates the source.
    void Invalidate();
    bool IsValid();
    CFRunLoopSourceRef GetSource() const { return mSource; }

private:
    static void Perform(void* info);

    std::mutex mMutex;
    std::deque<std::function<void()>> mQueue;
    bool mValid = true;
    CFRunLoopSourceRef mSource = nullptr;
};
