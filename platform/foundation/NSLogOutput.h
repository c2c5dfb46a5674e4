#pragma once

#include <functional>
#include <string>

// Where NSLog lines go: standard error, or a capture that a test installs
// (testing/NSLogTesting.h). A capture gets the message without the prefix.
class NSLogOutput {
public:
    using Capture = std::function<void(const std::string& message)>;

    static void Write(const std::string& message);
    static void SetCapture(Capture capture);
    // The prefix of a line: time, process name, process and thread ids.
    static std::string LinePrefix();
};
