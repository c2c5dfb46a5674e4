#pragma once

#include "engine/core/KVObserver.h"

#include <list>
#include <memory>
#include <vector>

// One observer entry. A caller fills the form that suits the observer's
// lifetime: the weak form for engine objects (built from their own shared
// pointer), the strong form to keep the observer alive, or the plain pointer
// for an observer that removes itself before it dies.
struct KVOItem {
    KVObserver* observer = nullptr;
    std::shared_ptr<KVObserver> strongObserver;
    std::weak_ptr<KVObserver> weakObserver;

    static KVOItem FromPointer(KVObserver* plain)
    {
        KVOItem item;
        item.observer = plain;
        return item;
    }
    static KVOItem FromStrong(std::shared_ptr<KVObserver> strong)
    {
        KVOItem item;
        item.strongObserver = std::move(strong);
        return item;
    }
    static KVOItem FromWeak(std::weak_ptr<KVObserver> weak)
    {
        KVOItem item;
        item.weakObserver = std::move(weak);
        return item;
    }

    // Registration equality, this entry first: both weak references live and
    // naming the same observer; otherwise this entry's plain pointer, or else
    // its strong reference, naming the listed entry's.
    bool Matches(const KVOItem& listed) const;
    // The very same entry: all three fields refer to the same things.
    bool IsSameEntry(const KVOItem& other) const;
};

using KVOList = std::list<KVOItem>;
// A copy of a list's entries, walked by a notification without the list's lock.
using KVOSnapshot = std::vector<KVOItem>;
