/*
 * Compares observer entries in two ways: by the observer they name, for registration, and by
 * identity of all three fields.
 */
#include "engine/core/KVOItem.h"

bool KVOItem::Matches(const KVOItem& listed) const
{
    // An expired reference locks to null, so two dead weak entries do not match here.
    std::shared_ptr<KVObserver> mine = weakObserver.lock();
    std::shared_ptr<KVObserver> theirs = listed.weakObserver.lock();
    if (mine && theirs && mine == theirs)
        return true;
    if (observer != nullptr && observer == listed.observer)
        return true;
    return strongObserver && strongObserver == listed.strongObserver;
}

bool KVOItem::IsSameEntry(const KVOItem& other) const
{
    // Ownership comparison needs no lock and still tells expired references apart.
    return observer == other.observer && strongObserver == other.strongObserver &&
           !weakObserver.owner_before(other.weakObserver) && !other.weakObserver.owner_before(weakObserver);
}
