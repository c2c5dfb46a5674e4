#pragma once

// Test control of the system log: while a capture lives, NSLog messages go
// into it instead of standard error.

#include "platform/foundation/NSLogOutput.h"

#include <mutex>
#include <string>
#include <vector>

class NSLogTestingCapture {
public:
    NSLogTestingCapture()
    {
        NSLogOutput::SetCapture([this](const std::string& message) {
            std::lock_guard<std::mutex> lock(mMutex);
            mMessages.push_back(message);
        });
    }
    ~NSLogTestingCapture() { NSLogOutput::SetCapture({}); }
    NSLogTestingCapture(const NSLogTestingCapture&) = delete;
    NSLogTestingCapture& operator=(const NSLogTestingCapture&) = delete;

    std::vector<std::string> messages() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMessages;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mMessages;
};
