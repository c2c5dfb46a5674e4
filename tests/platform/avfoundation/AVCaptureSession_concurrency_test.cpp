// Sessions started and let go of on several threads: a session's destructor
// takes it out of the running sessions, and that look at the others may
// hold the last reference to one whose owner just let go of it.

#include "platform/avfoundation/AVCaptureSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 6;
constexpr int kSessions = 20000;
// Far beyond what the race takes under the thread sanitizer on a loaded machine.
constexpr auto kBound = std::chrono::minutes(4);

TEST(AVCaptureSessionConcurrencyTest, SessionsLetGoOfWhileOthersStopNeverDeadlock)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::thread race([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([] {
                for (int i = 0; i < kSessions; ++i) {
                    auto session = std::make_shared<AVCaptureSession>();
                    session->startRunning();
                    EXPECT_TRUE(session->isRunning());
                    if (i % 2 == 0)
                        session->stopRunning();
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        changed.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, kBound, [&] { return finished; })) {
        // The race's threads wait on the session list for good: joining them would not return.
        std::fprintf(stderr, "the session race did not finish within %d minutes: the session list is deadlocked\n",
                     static_cast<int>(kBound.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    lock.unlock();
    race.join();
}

} // namespace
