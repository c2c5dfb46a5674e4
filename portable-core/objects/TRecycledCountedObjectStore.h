#pragma once

#include <tuple>
#include <utility>

#include "portable-core/objects/CRecycledCountedObjectStore.h"
#include "portable-core/objects/SafeNew.h"

// A store that makes its new objects itself: each new T is built from the
// store and the arguments the store keeps, with this module's own
// constructor function (such classes have no constructor list). A failed
// construction gives no object. All other operations are the base store's.
template <class T, class... Args>
class TRecycledCountedObjectStore : public CRecycledCountedObjectStore {
public:
    explicit TRecycledCountedObjectStore(Args... args) : mArgs(std::move(args)...) {}

    CRecycledCountedObjectPtr AttemptToMakeNewObject() override
    {
        CCountedPtr<T> made;
        const int32_t code = std::apply(
            [&](Args&... args) { return SafeNewLocal(made, CCountedPtr<CRecycledCountedObjectStore>(this), args...); },
            mArgs);
        if (code != 0)
            return nullptr;
        return CRecycledCountedObjectPtr(std::move(made));
    }

private:
    std::tuple<Args...> mArgs;
};
