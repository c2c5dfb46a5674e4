#pragma once

#include <cstdint>
#include <string>

// A size in whole pixels: the value of size properties.
struct KTCSizeInteger {
    int32_t width = 0;
    int32_t height = 0;

    // "1920x1080"
    std::string ToString() const;
    // Reads the first two numbers of a text such as "1920x1080", "(1920, 1080)"
    // or "w1920h1080"; every non-digit separates, so signs are lost. False, with
    // the size unchanged, when two numbers cannot be read.
    bool FromString(const std::string& text);

    bool operator==(const KTCSizeInteger& other) const = default;
};
