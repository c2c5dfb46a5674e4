#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/decorators/CAtomicBalanceAccount.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"

// A forward decorator that books the frames and sideband entries passing
// through it, each times a signed weight, into a shared account; with a tag
// factor it also deposits (above 0) or withdraws up to (below 0) the amounts
// and positions the entries' tags name. Data and transfer stay untouched.
template <class Base>
class TBalanceMeterSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    TBalanceMeterSocket(const CCountedPtr<Inner>& inner, const CCountedPtr<CAtomicBalanceAccount>& account,
                        int32_t tagFactor, int32_t frameWeight, int32_t itemWeight)
        : Base(inner), mAccount(account), mFrameWeight(frameWeight), mItemWeight(itemWeight), mTagFactor(tagFactor)
    {
    }
    ~TBalanceMeterSocket() override { mAccount.reset(); }

    Int64 ForwardPeek(const CSocketWriteRequest& request) override
    {
        if (mAccount)
            Book(request);
        if (request.mResult == 1)
            request.mResult = 0;
        if (request.mRequested >= 0)
            request.mTransferred = request.mRequested;
        return request.Finish();
    }

    const CCountedPtr<CAtomicBalanceAccount>& GetAccount() const { return mAccount; }

private:
    void Book(const CSocketWriteRequest& request)
    {
        const CSidebandList* list = request.mSidebandList;
        const int64_t items = list ? list->GetCount() : 0;
        // 32-bit arithmetic, wrapping: the products are taken in 64 bits and
        // cut back to 32.
        int64_t delta = int64_t{mFrameWeight} * static_cast<int32_t>(request.mRequested);
        if (mItemWeight != 0)
            delta += int64_t{mItemWeight} * static_cast<int32_t>(items);
        mAccount->AddToBalance(static_cast<int32_t>(delta));
        if (mTagFactor == 0 || !list)
            return;
        CSidebandListItem* item = list->GetHead();
        for (int64_t i = 0; i < items && item; ++i, item = item->mNext.get()) {
            CCountedPtr<CBitstreamTag> tag = item->mEntry.mTag;
            if (!tag)
                continue;
            int32_t position = -1;
            const int32_t amount = tag->GetBalanceUnits(&position);
            if (amount <= 0)
                continue;
            if (mTagFactor > 0)
                mAccount->Deposit(position, static_cast<int32_t>(int64_t{amount} * mTagFactor));
            else
                mAccount->Withdraw(position);
        }
    }

    CCountedPtr<CAtomicBalanceAccount> mAccount;
    int32_t mFrameWeight;
    int32_t mItemWeight;
    int32_t mTagFactor;
};

extern template class TBalanceMeterSocket<CDataForwardPullSocket>;
extern template class TBalanceMeterSocket<CDataForwardPushSocket>;
extern template class TBalanceMeterSocket<CDataForwardPumpSocket>;
extern template class TBalanceMeterSocket<CSoundForwardPullSocket>;
extern template class TBalanceMeterSocket<CSoundForwardPushSocket>;
extern template class TBalanceMeterSocket<CSoundForwardPumpSocket>;
