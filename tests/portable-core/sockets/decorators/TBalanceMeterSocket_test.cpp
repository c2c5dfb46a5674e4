#include "portable-core/sockets/decorators/TBalanceMeterSocket.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/portable-core/sockets/decorators/ShapeFixtures.h"

using namespace shape_fixtures;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(CAtomicBalanceAccount, WithdrawalsReleaseDepositsInProportion)
{
    CAtomicBalanceAccount account;
    account.Deposit(10, 100);
    EXPECT_EQ(account.GetPending(), 100);
    EXPECT_EQ(account.GetBalance(), 0) << "a deposit leaves the balance alone";
    EXPECT_EQ(account.Withdraw(5), 50);
    EXPECT_EQ(account.Withdraw(5), 0) << "not beyond the withdrawal position";
    EXPECT_EQ(account.Withdraw(3), 0);
    EXPECT_EQ(account.GetWithdrawalPosition(), 5);
    EXPECT_EQ(account.Withdraw(10), 50);
    EXPECT_EQ(account.GetPending(), 0);
    EXPECT_EQ(account.GetBalance(), -100);
    EXPECT_EQ(account.Withdraw(20), 0) << "nothing deposited beyond 10";
    EXPECT_EQ(account.GetWithdrawalPosition(), 20);
}

TEST(CAtomicBalanceAccount, DepositPositionsOnlyRise)
{
    CAtomicBalanceAccount account;
    account.Deposit(30, 0);
    account.Deposit(20, 7);
    account.Deposit(25, -4);
    EXPECT_EQ(account.GetDepositPosition(), 30);
    EXPECT_EQ(account.GetPending(), 7) << "only positive amounts are added";
}

TEST(CAtomicBalanceAccount, ValuesWrapAs32BitIntegers)
{
    CAtomicBalanceAccount account;
    account.AddToBalance(kMax);
    account.AddToBalance(5);
    EXPECT_EQ(account.GetBalance(), kMin + 4);

    // A pending amount wrapped below 0 releases nothing.
    CAtomicBalanceAccount wrapped;
    wrapped.Deposit(10, kMax);
    wrapped.Deposit(10, kMax);
    EXPECT_EQ(wrapped.GetPending(), -2);
    EXPECT_EQ(wrapped.Withdraw(5), 0);
    EXPECT_EQ(wrapped.GetBalance(), 0);

    CAtomicBalanceAccount big;
    big.Deposit(kMax, kMax);
    // pending x advance far beyond 32 bits: half the span releases half.
    const int32_t half = kMax / 2;
    EXPECT_EQ(big.Withdraw(half), static_cast<int32_t>(int64_t{kMax} * half / kMax));
    EXPECT_EQ(big.Withdraw(kMax), kMax - static_cast<int32_t>(int64_t{kMax} * half / kMax));
    EXPECT_EQ(big.GetPending(), 0);
}

template <class D>
struct BalanceMeterTest : testing::Test {
    using Meter = TBalanceMeterSocket<typename D::Base>;

    CCountedPtr<Meter> Make(Int64 length, int32_t tagFactor, int32_t frameWeight, int32_t itemWeight)
    {
        return CCountedPtr<Meter>(new Meter(direction.Inner(length, 4), account, tagFactor, frameWeight, itemWeight));
    }

    D direction;
    CCountedPtr<CAtomicBalanceAccount> account{new CAtomicBalanceAccount};
};

TYPED_TEST_SUITE(BalanceMeterTest, AllDirections, DirectionNames);

TYPED_TEST(BalanceMeterTest, BooksFramesAndEntriesByTheirWeights)
{
    struct Case {
        int32_t frameWeight, itemWeight, balance;
    };
    for (const Case c : {Case{1, 0, 10}, Case{-1, 0, -10}, Case{0, 1, 10}, Case{3, -2, 10}}) {
        this->account = CCountedPtr<CAtomicBalanceAccount>(new CAtomicBalanceAccount);
        this->direction.sink = TypeParam::NewSink();
        auto meter = this->Make(10, 0, c.frameWeight, c.itemWeight);
        const Outcome outcome = this->direction.Run(*meter, 10, 4);
        EXPECT_EQ(outcome.moved, 10);
        EXPECT_EQ(outcome.far, Iota(0, 10)) << "the meter changes no data";
        EXPECT_EQ(this->account->GetBalance(), c.balance) << c.frameWeight << " per frame, " << c.itemWeight
                                                          << " per entry";
    }
}

TYPED_TEST(BalanceMeterTest, TagFactorsDepositAndWithdrawTheTagsAmounts)
{
    // Every frame's tag names 5 units at the frame's own position.
    auto depositing = this->Make(10, 2, 0, 0);
    this->direction.source->mUnits = 5;
    this->direction.Run(*depositing, 10, 4);
    EXPECT_EQ(this->account->GetPending(), 10 * 5 * 2);
    EXPECT_EQ(this->account->GetDepositPosition(), 9);
    EXPECT_EQ(this->account->GetBalance(), 0);

    this->direction.sink = TypeParam::NewSink();
    auto withdrawing = this->Make(10, -1, 0, 0);
    this->direction.source->mUnits = 5;
    this->direction.Run(*withdrawing, 10, 4);
    EXPECT_EQ(this->account->GetPending(), 0) << "withdrawals up to the last deposit empty pending";
    EXPECT_EQ(this->account->GetBalance(), -100);
}

TYPED_TEST(BalanceMeterTest, TagsAreNotConsultedWithoutAFactorOrAnAmount)
{
    auto ignoring = this->Make(10, 0, 0, 0);
    this->direction.source->mUnits = 5;
    this->direction.Run(*ignoring, 10, 4);
    this->direction.sink = TypeParam::NewSink();
    auto zeroTags = this->Make(10, 3, 0, 0);
    this->direction.Run(*zeroTags, 10, 4);  // the system's tags: units 0
    EXPECT_EQ(this->account->GetPending(), 0);
    EXPECT_EQ(this->account->GetDepositPosition(), 0);
    EXPECT_EQ(this->account->GetBalance(), 0);
}

} // namespace
