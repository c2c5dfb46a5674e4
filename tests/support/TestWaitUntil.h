#pragma once

#include <chrono>
#include <thread>

// Polls predicate every millisecond until it holds (true) or the generous
// timeout passes (false), for tests that wait on other threads.
template <typename Predicate>
bool TestWaitUntil(Predicate predicate, std::chrono::steady_clock::duration timeout = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
