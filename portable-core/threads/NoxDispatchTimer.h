#pragma once

#include "portable-core/threads/NoxDispatching.h"

#include <functional>
#include <memory>

// A timer with a thread of its own that, after each interval, posts a task to
// a queue; the task calls the handler unless the timer was stopped meanwhile.
class NoxDispatchTimer {
public:
    NoxDispatchTimer(const std::shared_ptr<NoxDispatching>& queue, std::function<void()> handler,
                     bool repeat, bool start, float intervalSeconds);
    virtual ~NoxDispatchTimer();

    NoxDispatchTimer(const NoxDispatchTimer&) = delete;
    NoxDispatchTimer& operator=(const NoxDispatchTimer&) = delete;

    // Starts the timer thread; a timer that is already running is stopped first.
    void Start();
    // Cuts the current wait short and joins the timer thread. Tasks already
    // posted stay queued and do nothing when they run.
    void Stop();
    bool IsRunning() const;

    struct Impl;

private:
    // Posted tasks share this, so it outlives the timer while they are queued.
    std::shared_ptr<Impl> mImpl;
};
