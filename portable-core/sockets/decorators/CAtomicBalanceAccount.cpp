/*
 * Tracks a balance and position-bound deposits without locks. Withdraw first claims a stretch of
 * positions by moving the withdrawal position, then takes that stretch's share of pending. Deposit
 * leaves the balance itself alone.
 */
#include "portable-core/sockets/decorators/CAtomicBalanceAccount.h"

#include <algorithm>
#include <limits>

CAtomicBalanceAccount::~CAtomicBalanceAccount() = default;

void CAtomicBalanceAccount::AddToBalance(int32_t delta)
{
    if (delta != 0)
        mBalance.fetch_add(delta);
}

void CAtomicBalanceAccount::Deposit(int32_t position, int32_t amount)
{
    int32_t high = mDepositPosition.load();
    // A failed exchange reloads high, so the loop ends once any thread has raised it far enough.
    while (high < position && !mDepositPosition.compare_exchange_weak(high, position)) {
    }
    if (amount > 0)
        mPending.fetch_add(amount);
}

int32_t CAtomicBalanceAccount::Withdraw(int32_t position)
{
    int64_t high;
    int64_t low;
    int64_t advance;
    for (;;) {
        high = mDepositPosition.load();
        int32_t current = mWithdrawalPosition.load();
        low = current;
        advance = int64_t{position} - low;
        if (advance <= 0 || mWithdrawalPosition.compare_exchange_strong(current, position))
            break;
    }
    const int64_t span = high - low;
    advance = std::min(advance, span);
    if (advance <= 0)
        return 0;

    int32_t taken = 0;
    int32_t pending = mPending.load();
    for (;;) {
        // With deposits up to 1000, withdrawals at 0 and 80 pending, Withdraw(250) takes 80 * 250
        // / 1000 = 20. Going past 1000 takes all 80.
        const int64_t share = std::min<int64_t>(int64_t{pending} * advance / span, pending);
        if (share < 0) {
            taken = 0;
            break;
        }
        taken = static_cast<int32_t>(share);
        if (mPending.compare_exchange_weak(pending, pending - taken))
            break;
    }
    mBalance.fetch_sub(taken);
    return taken;
}
