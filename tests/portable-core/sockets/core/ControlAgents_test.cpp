/*
 * Tests how a thread waits for a due time and how work is bracketed for a control agent. Without
 * an agent the wait sleeps until the due time or the longest allowed wait, whichever is first, and
 * tells whether it waited at all; with one, the agent is asked instead. The scope object calls the
 * agent on construction and, in reverse order, on destruction.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "portable-core/sockets/core/CControlAgentScope.h"
#include "portable-core/sockets/core/WaitForDeadline.h"
#include "portable-core/time/NoxWallClock.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

namespace {

using namespace socket_fixtures;

constexpr LXTimeStamp kNever = std::numeric_limits<int64_t>::max();
constexpr LXTimeStamp kDue = std::numeric_limits<int64_t>::min();

// Sleeps are measured on the steady clock because the wall clock, which due times use, can be
// adjusted meanwhile.
Int64 SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TEST(WaitForDeadline, ReturnsAtOnceWhenThereIsNothingToWaitFor)
{
    const CCountedPtr<CAbstractControlAgent> none;
    struct Case {
        LXTimeStamp due;
        Int64 longest;
    };
    // With no due time and no bound a sleep would never end, so the call must return false at
    // once; the largest int64 as a bound counts as unbounded too.
    const Case cases[] = {
        {kNever, kWaitUnbounded},
        {kDue, kWaitUnbounded},
        {kDue, 2000000},
        {0, kWaitUnbounded},
        {GetTimeOfDayNs() - 1000000, 2000000},
        {kNever, std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(WaitForDeadline(c.due, none, c.longest)) << c.due << " " << c.longest;
}

TEST(WaitForDeadline, SleepsUntilTheDueTimeOrTheBound)
{
    const CCountedPtr<CAbstractControlAgent> none;
    Int64 start = SteadyNs();
    EXPECT_TRUE(WaitForDeadline(kNever, none, 2000000));
    EXPECT_GE(SteadyNs() - start, 2000000);

    start = SteadyNs();
    EXPECT_TRUE(WaitForDeadline(GetTimeOfDayNs() + 5000000, none, kWaitUnbounded));
    EXPECT_GE(SteadyNs() - start, 4000000);  // the wall clock may step a little

    start = SteadyNs();
    // The due time is an hour away, so the one millisecond bound has to end the wait.
    EXPECT_TRUE(WaitForDeadline(GetTimeOfDayNs() + 3600000000000, none, 1000000));
    EXPECT_GE(SteadyNs() - start, 1000000);
}

TEST(WaitForDeadline, AnAgentWaitsInstead)
{
    CCountedPtr<CTestControlAgent> agent(new CTestControlAgent);
    agent->mWaitAnswer = false;
    const CCountedPtr<CAbstractControlAgent> asAgent(agent);
    // The agent's false is passed through unchanged. Were the agent ignored, this call would sleep
    // for an hour.
    EXPECT_FALSE(WaitForDeadline(GetTimeOfDayNs() + 3600000000000, asAgent, kWaitUnbounded));
    ASSERT_EQ(agent->mWaits.size(), 1u);
    EXPECT_EQ(agent->mWaits[0].second, kWaitUnbounded);
}

TEST(CControlAgentScope, BracketsTheWorkForAnAgent)
{
    CCountedPtr<CTestControlAgent> agent(new CTestControlAgent);
    int object = 0;
    {
        CControlAgentScope scope(CCountedPtr<CAbstractControlAgent>(agent), &object);
        EXPECT_EQ(agent->mLog, (std::vector<std::string>{"begin", "attach"}));
    }
    EXPECT_EQ(agent->mLog, (std::vector<std::string>{"begin", "attach", "detach", "end 42"}));
    EXPECT_EQ(agent->GetRefCount(), 1);
    // Without an agent, both construction and destruction must get by with no one to call.
    CControlAgentScope empty(CCountedPtr<CAbstractControlAgent>(), &object);
}

} // namespace
