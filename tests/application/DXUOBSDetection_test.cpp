// OBS Studio as the system knows it: found on PATH or by desktop entry,
// running by the process table; every answer taken afresh.

#include "application/DXUOBSDetection.h"
#include "tests/application/DXUApplicationTest.h"

namespace {

using DXUOBSDetectionTest = DXUApplicationTest;

TEST_F(DXUOBSDetectionTest, AnswersFollowTheSystemOnEveryCall)
{
    EXPECT_EQ(DXUOBSApplicationPath(), std::nullopt);
    EXPECT_FALSE(DXUIsOBSInstalled());
    EXPECT_EQ(DXUOBSVersion(), std::nullopt);
    EXPECT_FALSE(DXUIsOBSRunning());

    InstallOBS();
    EXPECT_EQ(DXUOBSApplicationPath(), mHome.Path("bin/obs"));
    EXPECT_TRUE(DXUIsOBSInstalled());
    // A program file is no bundle: its version is not known.
    EXPECT_EQ(DXUOBSVersion(), std::nullopt);

    RunOBS(100);
    EXPECT_TRUE(DXUIsOBSRunning());
    RunOBS(101);
    EXPECT_TRUE(DXUIsOBSRunning());
}

} // namespace
