#pragma once

#include <cstdint>
#include <string>

// A failure a platform call reports: a code and a text for people.
class NSError {
public:
    NSError(int64_t code, std::string localizedDescription)
        : mCode(code), mLocalizedDescription(std::move(localizedDescription))
    {
    }

    int64_t code() const { return mCode; }
    const std::string& localizedDescription() const { return mLocalizedDescription; }

private:
    int64_t mCode;
    std::string mLocalizedDescription;
};
