#pragma once

#include <cstdint>
#include <string>

// A four-part version "major.minor.patch.build". A text that does not start
// with a number gives major -1; parts that are not given stay 0.
class KTAVVersionNumber {
public:
    KTAVVersionNumber() = default;
    KTAVVersionNumber(int32_t major, int32_t minor, int32_t patch, int32_t build);
    explicit KTAVVersionNumber(const std::string& text);

    std::string ToString() const;
    // Every part padded to four digits, so that versions compare in order as texts.
    std::string ToZeroPaddedString() const;

    static bool SelfTest();

    int32_t mMajor = -1;
    int32_t mMinor = 0;
    int32_t mPatch = 0;
    int32_t mBuild = 0;
};
