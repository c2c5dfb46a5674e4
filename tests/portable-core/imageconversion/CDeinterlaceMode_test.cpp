/*
 * Pins down which legacy thresholds CDeinterlaceMode accepts. The pair 0.005 and 0.98 passes
 * silently, through the constructor and the setters alike, while the other values tried are logged
 * at level 5 and change nothing, the modes still being taken. A capturing logger, installed
 * globally for the length of each test, collects the lines that are then compared word for word.
 */
#include "portable-core/imageconversion/CDeinterlaceMode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/imageconversion/CCapturingRelayLogger.h"
#include "tests/support/imageconversion/CScopedGlobalRelayLogger.h"

namespace {

constexpr const char* kConstructorOrigin =
    "CDeinterlaceMode::CDeinterlaceMode(const CDeinterlaceMode::Mode &, const CDeinterlaceMode::Mode &, const "
    "double &, const double &)";

class CDeinterlaceModeTest : public testing::Test {
protected:
    // Declared before mInstalled, which is built from it; members are constructed in declaration
    // order and destroyed in reverse.
    CCountedPtr<CCapturingRelayLogger> mCapture{new CCapturingRelayLogger};
    CScopedGlobalRelayLogger mInstalled{mCapture};
};

TEST_F(CDeinterlaceModeTest, DefaultsAndSupportedThresholdsLogNothing)
{
    const CDeinterlaceMode defaults;
    EXPECT_EQ(defaults.mSDMode, CDeinterlaceMode::kNowhere);
    EXPECT_EQ(defaults.mHDMode, CDeinterlaceMode::kNowhere);
    const CDeinterlaceMode modes(CDeinterlaceMode::kAdaptive, CDeinterlaceMode::kWeave, 0.005, 0.98);
    EXPECT_EQ(modes.mSDMode, CDeinterlaceMode::kAdaptive);
    EXPECT_EQ(modes.mHDMode, CDeinterlaceMode::kWeave);
    CDeinterlaceMode setters;
    setters.SetThreshhold1(0.005);
    setters.SetThreshhold2(0.98);
    EXPECT_TRUE(mCapture->GetLines().empty());
}

TEST_F(CDeinterlaceModeTest, UnsupportedThresholdsAreLoggedAndIgnored)
{
    const CDeinterlaceMode first(CDeinterlaceMode::kDropFieldMode, CDeinterlaceMode::kEverywhere, 0.01, 0.98);
    // NaN compares unequal to everything, itself included, so it must come out as unsupported.
    const CDeinterlaceMode second(CDeinterlaceMode::kNowhere, CDeinterlaceMode::kNowhere, 0.005, std::nan(""));
    EXPECT_EQ(first.mSDMode, CDeinterlaceMode::kDropFieldMode);
    EXPECT_EQ(first.mHDMode, CDeinterlaceMode::kEverywhere);
    CDeinterlaceMode setters = first;
    // Each value is the one the other setter accepts, so this also catches swapped thresholds.
    setters.SetThreshhold1(0.98);
    setters.SetThreshhold2(0.005);
    EXPECT_EQ(setters, first);

    const auto lines = mCapture->GetLines();
    // Two constructions and two setter calls; the copy above adds no line. Stops here on a
    // mismatch, before the indexing below.
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i].origin, kConstructorOrigin);
        EXPECT_EQ(lines[i].level, 5);
        EXPECT_EQ(lines[i].text, "DeinterlaceMode construction with an unsupported legacy threshhold.");
    }
    EXPECT_EQ(lines[2].origin, "void CDeinterlaceMode::SetThreshhold1(const double &)");
    EXPECT_EQ(lines[2].text, "DeinterlaceMode with an unsupported legacy threshhold 1.");
    EXPECT_EQ(lines[3].origin, "void CDeinterlaceMode::SetThreshhold2(const double &)");
    EXPECT_EQ(lines[3].text, "DeinterlaceMode with an unsupported legacy threshhold 2.");
    EXPECT_EQ(lines[3].level, 5);
}

}  // namespace
