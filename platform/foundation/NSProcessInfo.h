#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

    // The process's arguments, the first being how the executable was named.
    std::vector<std::string> arguments() const;
    // The running executable's absolute path; empty when it cannot be read.
    std::string executablePath() const;
    // The system's name and version ("PRETTY_NAME" of os-release); empty
    // when unknown.
    std::string operatingSystemVersionString() const;
    unsigned long processorCount() const;
    unsigned long long physicalMemory() const;
    // The machine's model (its DMI product name); empty when unknown.
    std::string hardwareModel() const;
    // The executable's processor type in the platform's numbering: 0x1000007
    // x86_64, 7 i386, 0x1000012 ppc64, 18 ppc; none for any other.
    std::optional<int> executableArchitecture() const;

    // Test controls (testing/NSProcessInfoTesting.h): answers in place of
    // the system's; an empty override answers the system again.
    struct Overrides {
        std::optional<std::vector<std::string>> arguments;
        std::optional<std::string> executablePath;
        std::optional<std::string> osReleasePath;
        std::optional<std::string> productNamePath;
        std::optional<std::string> machine;
    };
    void setOverrides(Overrides overrides);

    // The processor type of a machine name as uname gives it.
    static std::optional<int> ArchitectureForMachine(const std::string& machine);

private:
    NSProcessInfo() = default;
    Overrides overrides() const;

    mutable std::mutex mMutex;
    Overrides mOverrides;
};
