#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/objects/CCountedObject.h"

// A balance shared by any number of meters on any threads, changed only by
// atomic operations. Beside the plain balance it holds amounts deposited at
// stream positions, released in proportion as withdrawals pass them. Values
// are 32-bit and wrap as 32-bit integers do; the share of a withdrawal is
// taken in 64 bits.
class CAtomicBalanceAccount : public virtual CCountedObject {
public:
    CAtomicBalanceAccount() = default;
    ~CAtomicBalanceAccount() override;

    // Raises the deposit position to position; adds a positive amount to pending.
    virtual void Deposit(int32_t position, int32_t amount);
    // Moves the withdrawal position up to position and takes out of pending (and
    // the balance) the share that belongs to the positions passed; returns it.
    virtual int32_t Withdraw(int32_t position);

    // Adds delta to the balance with one atomic add.
    void AddToBalance(int32_t delta);

    int32_t GetBalance() const { return mBalance.load(); }
    int32_t GetPending() const { return mPending.load(); }
    int32_t GetDepositPosition() const { return mDepositPosition.load(); }
    int32_t GetWithdrawalPosition() const { return mWithdrawalPosition.load(); }

private:
    std::atomic<int32_t> mBalance{0};
    std::atomic<int32_t> mPending{0};
    std::atomic<int32_t> mDepositPosition{0};
    std::atomic<int32_t> mWithdrawalPosition{0};
};
