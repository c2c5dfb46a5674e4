/*
 * Runs one loop per thread in passes: drop invalid entries, collect what is due under the lock,
 * call it with the lock released, and wait only if the pass found nothing. Each entry retains its
 * source or timer. Other threads reach a loop through Stop and WakeUp, which set a flag under the
 * loop's mutex and notify the waiting thread. A global set of live loops lets WakeAll reach them
 * all.
 */
#include "platform/corefoundation/CFRunLoopObject.h"

#include "platform/corefoundation/CFPlatformClock.h"
#include "platform/corefoundation/CFRunLoopSourceObject.h"
#include "platform/corefoundation/CFRunLoopTimerObject.h"

#include <algorithm>
#include <chrono>
#include <set>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex& LoopsMutex()
{
    // Allocated and never freed, like the set below, so loops that are used or end during process
    // exit still find them.
    static std::mutex* const sMutex = new std::mutex();
    return *sMutex;
}

std::set<CFRunLoopObject*>& Loops()
{
    static std::set<CFRunLoopObject*>* const sLoops = new std::set<CFRunLoopObject*>();
    return *sLoops;
}

bool IsMainThread()
{
    // On Linux the main thread's id equals the process id.
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

// Releases the thread's loop when the thread ends.
struct ThreadLoop {
    CFRunLoopObject* loop = nullptr;
    ~ThreadLoop()
    {
        // Gives back the creation reference only; a loop that someone else retained lives on after
        // its thread.
        if (loop != nullptr)
            loop->Release();
    }
};

const std::string kCommonModes = "kCFRunLoopCommonModes";

} // namespace

CFRunLoopObject::CFRunLoopObject()
{
    std::lock_guard<std::mutex> lock(LoopsMutex());
    Loops().insert(this);
}

CFRunLoopObject::~CFRunLoopObject()
{
    {
        // Leaves the set before anything is torn down. WakeAll holds the same mutex for its whole
        // walk, so it can't reach a loop that is being destroyed.
        std::lock_guard<std::mutex> lock(LoopsMutex());
        Loops().erase(this);
    }
    for (auto& entry : mSources)
        entry.object->Release();
    for (auto& entry : mTimers)
        entry.object->Release();
}

CFTypeID CFRunLoopObject::GetTypeID() const
{
    return 0x50;
}

CFRunLoopObject* CFRunLoopObject::Main()
{
    // Never freed: the main queue and notification ports may use it at exit.
    static CFRunLoopObject* const sMain = [] {
        auto* loop = new CFRunLoopObject();
        loop->MakeImmortal();
        return loop;
    }();
    return sMain;
}

// The pointer is borrowed: on a thread other than the main one it lasts until the thread ends,
// unless the caller retains it.
CFRunLoopObject* CFRunLoopObject::Current()
{
    if (IsMainThread())
        return Main();
    thread_local ThreadLoop threadLoop;
    if (threadLoop.loop == nullptr)
        threadLoop.loop = new CFRunLoopObject();
    return threadLoop.loop;
}

void CFRunLoopObject::WakeAll()
{
    // Lock order is this mutex first, then each loop's own in WakeUp. Calling WakeAll while
    // holding a loop's mutex could therefore deadlock.
    std::lock_guard<std::mutex> lock(LoopsMutex());
    for (CFRunLoopObject* loop : Loops())
        loop->WakeUp();
}

bool CFRunLoopObject::ModeMatches(const std::string& entryMode, const std::string& runMode)
{
    // Works one way only: a common entry matches every run mode, but a run in the common modes
    // serves only common entries.
    return entryMode == runMode || entryMode == kCommonModes;
}

void CFRunLoopObject::AddSource(CFRunLoopSourceObject* source, const std::string& mode)
{
    if (source == nullptr || !source->IsValid())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The same source in the same mode is listed once; in two modes it gets two entries and
        // two retains.
        for (const auto& entry : mSources)
            if (entry.object == source && entry.mode == mode)
                return;
        source->Retain();
        mSources.push_back({source, mode});
    }
    WakeUp();
}

void CFRunLoopObject::RemoveSource(CFRunLoopSourceObject* source, const std::string& mode)
{
    std::vector<CFRunLoopSourceObject*> removed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = std::remove_if(mSources.begin(), mSources.end(), [&](const auto& entry) {
            // The mode must be equal here, so removing a source from the default mode leaves its
            // common-modes entry in place.
            if (entry.object != source || entry.mode != mode)
                return false;
            removed.push_back(entry.object);
            return true;
        });
        mSources.erase(it, mSources.end());
    }
    // Released after unlocking, because a last release runs the context's release callback, which
    // may call into this loop.
    for (auto* object : removed)
        object->Release();
}

bool CFRunLoopObject::ContainsSource(CFRunLoopSourceObject* source, const std::string& mode)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::any_of(mSources.begin(), mSources.end(), [&](const auto& entry) {
        return entry.object == source && entry.object->IsValid() && ModeMatches(entry.mode, mode);
    });
}

void CFRunLoopObject::AddTimer(CFRunLoopTimerObject* timer, const std::string& mode)
{
    if (timer == nullptr || !timer->IsValid())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& entry : mTimers)
            if (entry.object == timer && entry.mode == mode)
                return;
        timer->Retain();
        mTimers.push_back({timer, mode});
    }
    // A loop already waiting chose its wait without this timer, so it must go round again.
    WakeUp();
}

// Invalid entries go whatever their mode, but only those serving the given mode are counted. With
// one common source and one source of another mode, both valid, the result is 1.
size_t CFRunLoopObject::PruneAndCount(const std::string& mode)
{
    std::vector<CFObject*> dropped;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto sources = std::remove_if(mSources.begin(), mSources.end(), [&](const auto& entry) {
            if (entry.object->IsValid())
                return false;
            dropped.push_back(entry.object);
            return true;
        });
        mSources.erase(sources, mSources.end());
        auto timers = std::remove_if(mTimers.begin(), mTimers.end(), [&](const auto& entry) {
            if (entry.object->IsValid())
                return false;
            dropped.push_back(entry.object);
            return true;
        });
        mTimers.erase(timers, mTimers.end());
        for (const auto& entry : mSources)
            count += ModeMatches(entry.mode, mode) ? 1 : 0;
        for (const auto& entry : mTimers)
            count += ModeMatches(entry.mode, mode) ? 1 : 0;
    }
    for (CFObject* object : dropped)
        object->Release();
    return count;
}

SInt32 CFRunLoopObject::Run(const std::string& mode, uint64_t durationNanoseconds, bool returnAfterSourceHandled)
{
    const uint64_t start = CFPlatformClock::NowNanoseconds();
    // Caps the sum instead of wrapping: from a start of 100, a duration of UINT64_MAX would
    // otherwise end at 99.
    const uint64_t deadline = durationNanoseconds > UINT64_MAX - start ? UINT64_MAX : start + durationNanoseconds;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mStopped) {
                // One Stop ends one Run. A stop sent before the run starts ends it at once, and in
                // nested runs the inner one takes it.
                mStopped = false;
                return kCFRunLoopRunStopped;
            }
            // Cleared before looking for work, so a wake that arrives during the pass stays set
            // and prevents the wait below.
            mWoken = false;
        }
        if (PruneAndCount(mode) == 0)
            return kCFRunLoopRunFinished;

        // Timers due now, earliest first; then signalled sources by order.
        const uint64_t now = CFPlatformClock::NowNanoseconds();
        std::vector<CFRunLoopTimerObject*> dueTimers;
        std::vector<CFRunLoopSourceObject*> signalled;
        uint64_t nextFire = UINT64_MAX;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            for (const auto& entry : mTimers) {
                // A timer whose callout is still running is skipped, so a run nested in that
                // callout doesn't fire it again.
                if (!ModeMatches(entry.mode, mode) || !entry.object->IsValid() || entry.object->IsFiring())
                    continue;
                if (entry.object->GetFireTime() <= now) {
                    // Keeps the timer alive once the lock is gone, since a callout may remove or
                    // invalidate anything in the lists.
                    entry.object->Retain();
                    dueTimers.push_back(entry.object);
                }
            }
            for (const auto& entry : mSources) {
                // TakeSignal is called last, so a source this mode doesn't serve isn't touched.
                if (ModeMatches(entry.mode, mode) && entry.object->IsValid() && entry.object->TakeSignal()) {
                    entry.object->Retain();
                    signalled.push_back(entry.object);
                }
            }
        }
        // Times 50, 20 and 50 with sequences 3, 1 and 2 fire as 20, then 50 with sequence 2, then
        // 50 with sequence 3.
        std::stable_sort(dueTimers.begin(), dueTimers.end(), [](auto* a, auto* b) {
            return a->GetFireTime() != b->GetFireTime() ? a->GetFireTime() < b->GetFireTime()
                                                        : a->GetSequence() < b->GetSequence();
        });
        // The stable sort keeps sources of equal order in the order they were added.
        std::stable_sort(signalled.begin(), signalled.end(),
                         [](auto* a, auto* b) { return a->GetOrder() < b->GetOrder(); });
        for (CFRunLoopTimerObject* timer : dueTimers) {
            // A run nested in an earlier callout of this pass may have fired it.
            if (!timer->IsValid() || timer->GetFireTime() > now) {
                timer->Release();
                continue;
            }
            timer->SetFiring(true);
            timer->Fire();
            // Uses the time taken at the start of the pass, not the time after the callout, and
            // comes before the firing mark is cleared.
            timer->Reschedule(now);
            timer->SetFiring(false);
            timer->Release();
        }
        for (CFRunLoopSourceObject* source : signalled) {
            // Perform checks validity again, so a source invalidated by an earlier callout of this
            // pass is not called.
            source->Perform();
            source->Release();
        }
        // Only sources end the run this way; a pass that fired just timers goes on.
        if (returnAfterSourceHandled && !signalled.empty())
            return kCFRunLoopRunHandledSource;
        // The deadline is tested only after an idle pass, so a run of 0 seconds that served
        // something looks once more before timing out.
        if (!dueTimers.empty() || !signalled.empty())
            continue;

        const uint64_t current = CFPlatformClock::NowNanoseconds();
        if (current >= deadline)
            return kCFRunLoopRunTimedOut;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            for (const auto& entry : mTimers)
                if (ModeMatches(entry.mode, mode) && entry.object->IsValid() && !entry.object->IsFiring())
                    nextFire = std::min(nextFire, entry.object->GetFireTime());
        }
        std::unique_lock<std::mutex> lock(mMutex);
        // Checked under the lock that the wait releases, so no wake can slip in between the check
        // and the wait.
        if (mWoken || mStopped)
            continue;
        if (CFPlatformClock::IsManual()) {
            // Only a wake (a signal, a stop, a clock move) can end the wait.
            mWake.wait(lock, [this] { return mWoken || mStopped; });
        } else {
            // Waits of at most an hour: the steady clock's time point would
            // overflow for a far deadline, and the loop re-checks it anyway.
            constexpr uint64_t kLongestWait = 3600ull * 1000000000ull;
            // With the clock at 5 s, a timer at 8 s and a deadline at 60 s, the wait is 3 s. A
            // time already past gives 0, and the next pass then fires the timer or times out.
            const uint64_t until = std::min(nextFire, deadline);
            const auto wait = std::chrono::nanoseconds(until > current ? std::min(until - current, kLongestWait) : 0);
            mWake.wait_for(lock, wait, [this] { return mWoken || mStopped; });
        }
    }
}

void CFRunLoopObject::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Stays set until a Run takes it, even if none is active now.
        mStopped = true;
    }
    mWake.notify_all();
}

void CFRunLoopObject::WakeUp()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The flag is needed besides the notify, which is lost when nobody waits yet.
        mWoken = true;
    }
    mWake.notify_all();
}
