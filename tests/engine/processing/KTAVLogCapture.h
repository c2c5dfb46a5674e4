#pragma once

// The messages the log throttles let through while a capture lives.

#include "engine/core/testing/KTAVLogThrottleTesting.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class KTAVLogCapture {
public:
    KTAVLogCapture()
    {
        KTAVLogThrottleTesting::SetCaptureSink([this](const std::string&, const std::string& message) {
            std::lock_guard<std::mutex> lock(mMutex);
            mMessages.push_back(message);
        });
    }
    ~KTAVLogCapture() { KTAVLogThrottleTesting::SetCaptureSink(nullptr); }
    KTAVLogCapture(const KTAVLogCapture&) = delete;
    KTAVLogCapture& operator=(const KTAVLogCapture&) = delete;

    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMessages;
    }

    bool Saw(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::find(mMessages.begin(), mMessages.end(), text) != mMessages.end();
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mMessages;
};
