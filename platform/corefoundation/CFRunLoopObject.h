#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/corefoundation/CFRunLoop.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// One thread's run loop: the sources and timers added to it, by mode, and
// the wait between passes, which a signalled source, a stop, a new timer or
// a move of the manual clock ends.
class CFRunLoopObject : public CFObject {
public:
    CFRunLoopObject();
    ~CFRunLoopObject() override;

    CFTypeID GetTypeID() const override;

    static CFRunLoopObject* Current();
    static CFRunLoopObject* Main();
    // Wakes every live loop (the clock moved, or a source was signalled).
    static void WakeAll();

    void AddSource(CFRunLoopSourceObject* source, const std::string& mode);
    void RemoveSource(CFRunLoopSourceObject* source, const std::string& mode);
    bool ContainsSource(CFRunLoopSourceObject* source, const std::string& mode);
    void AddTimer(CFRunLoopTimerObject* timer, const std::string& mode);
    SInt32 Run(const std::string& mode, uint64_t durationNanoseconds, bool returnAfterSourceHandled);
    void Stop();
    void WakeUp();

private:
    template <class T>
    struct Entry {
        T* object = nullptr;
        std::string mode;
    };

    static bool ModeMatches(const std::string& entryMode, const std::string& runMode);
    // Drops invalid entries; counts what the mode still serves.
    size_t PruneAndCount(const std::string& mode);

    std::mutex mMutex;
    std::condition_variable mWake;
    bool mWoken = false;
    bool mStopped = false;
    std::vector<Entry<CFRunLoopSourceObject>> mSources;
    std::vector<Entry<CFRunLoopTimerObject>> mTimers;
};
