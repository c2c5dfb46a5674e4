/*
 * Turns version texts into four integers and back: one helper joins the parts for both the plain
 * and the padded form, and a self-test compares known results.
 */
#include "engine/core/KTAVVersionNumber.h"

#include "portable-core/base/KTAVAssertionFailed.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

namespace {

std::string Join(const KTAVVersionNumber& version, bool padded)
{
    std::ostringstream text;
    for (int32_t part : {version.mMajor, version.mMinor, version.mPatch, version.mBuild}) {
        // The width applies only to the next output, so it is set again for each part; it is a
        // minimum, so 33 becomes 0033 while 4444 stays as it is.
        if (padded)
            text << std::setfill('0') << std::setw(4);
        text << part << '.';
    }
    std::string joined = text.str();
    joined.pop_back();
    return joined;
}

} // namespace

KTAVVersionNumber::KTAVVersionNumber(int32_t major, int32_t minor, int32_t patch, int32_t build)
    : mMajor(major), mMinor(minor), mPatch(patch), mBuild(build)
{
}

KTAVVersionNumber::KTAVVersionNumber(const std::string& text)
{
    // Scanning stops at the first mismatch and leaves the remaining members at their defaults:
    // "1.2" gives 1, 2, 0, 0, and "Garbage 1.2" keeps major at -1.
    std::sscanf(text.c_str(), "%d.%d.%d.%d", &mMajor, &mMinor, &mPatch, &mBuild);
}

std::string KTAVVersionNumber::ToString() const
{
    return Join(*this, false);
}

std::string KTAVVersionNumber::ToZeroPaddedString() const
{
    return Join(*this, true);
}

bool KTAVVersionNumber::SelfTest()
{
    const bool checks[] = {
        KTAVVersionNumber("1.2.33.4444").ToString() == "1.2.33.4444",
        KTAVVersionNumber("1.2.33.4444").ToZeroPaddedString() == "0001.0002.0033.4444",
        KTAVVersionNumber(0, 1, 23, 4545).ToZeroPaddedString() == "0000.0001.0023.4545",
        KTAVVersionNumber("Garbage").mMajor < 0,
        KTAVVersionNumber("Garbage 1.2.33.4444").mMajor < 0,
    };
    for (bool passed : checks) {
        if (!passed) {
            KTAVAssertionFailed();
            return false;
        }
    }
    return true;
}
