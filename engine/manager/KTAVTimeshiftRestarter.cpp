/*
 * Runs a restart as a small state machine on one worker thread, driven by two flags under one
 * mutex: pending asks for a restart, closed ends the thread. The callbacks run with the mutex
 * released, so they may call Request themselves.
 */
#include "engine/manager/KTAVTimeshiftRestarter.h"

#include <utility>

KTAVTimeshiftRestarter::KTAVTimeshiftRestarter(std::function<void()> stop, std::function<void()> start,
                                               std::chrono::milliseconds pause)
    : mStop(std::move(stop)), mStart(std::move(start)), mPause(pause)
{
}

KTAVTimeshiftRestarter::~KTAVTimeshiftRestarter()
{
    Close();
}

bool KTAVTimeshiftRestarter::Request()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mClosed)
        return false;
    mPending = true;
    // The thread is made by the first request and then reused; later requests only set the flag
    // and wake it.
    if (!mThread.joinable())
        mThread = std::thread([this] { RestartTimeshiftThreadProc(); });
    mWake.notify_all();
    return true;
}

void KTAVTimeshiftRestarter::Close()
{
    Shut(true);
}

void KTAVTimeshiftRestarter::Cancel()
{
    Shut(false);
}

void KTAVTimeshiftRestarter::Shut(bool wait)
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mClosed = true;
        mPending = false;
        mWake.notify_all();
        // A thread cannot join itself, so a close from within a callback returns here and the loop
        // ends at its next check of mClosed.
        if (!wait || !mThread.joinable() || mThread.get_id() == std::this_thread::get_id())
            return;
        finished = std::move(mThread);
    }
    // Joined without the mutex, which the worker needs to leave its loop.
    finished.join();
}

void KTAVTimeshiftRestarter::Open()
{
    std::thread ended;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mClosed)
            return;
        mClosed = false;
        // A thread left by Cancel has seen the close and is ending.
        if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id())
            ended = std::move(mThread);
    }
    if (ended.joinable())
        ended.join();
}

void KTAVTimeshiftRestarter::RestartTimeshiftThreadProc()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mPending || mClosed; });
        if (mClosed)
            return;
        lock.unlock();
        mStop();
        lock.lock();
        // Only closing cuts the pause short; another request leaves it at full length.
        mWake.wait_for(lock, mPause, [this] { return mClosed; });
        if (mClosed)
            return;
        // Whatever was asked until now this start serves.
        mPending = false;
        lock.unlock();
        mStart();
        lock.lock();
    }
}
