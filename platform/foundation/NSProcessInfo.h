#pragma once

#include <string>

// What the process knows of itself.
class NSProcessInfo {
public:
    static NSProcessInfo& processInfo();

    // The executable's name.
    std::string processName() const;
    int processIdentifier() const;
    // A text that no other call, in this or any other process, answers: a
    // random UUID, the process id and a running count.
    std::string globallyUniqueString() const;

private:
    NSProcessInfo() = default;
};
