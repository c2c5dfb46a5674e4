/*
 * Appends a record to mHeard for each notification, whichever overload delivers it, and counts the
 * records by property name afterwards.
 */
#include "tests/support/KTAVTestChangeObserver.h"

#include "platform/corefoundation/CFPlatformClock.h"

#include <algorithm>

void KTAVTestChangeObserver::UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property)
{
    // Whole milliseconds are kept, so 1,999,999 ns is stored as 1.
    mHeard.push_back({key, pair.key, pair.value.boolValue, property != nullptr,
                      CFPlatformClock::NowNanoseconds() / 1'000'000});
}

void KTAVTestChangeObserver::UpdateObserver(const std::string& key, KTAVPropertyKVPair pair)
{
    // This overload receives no property pointer, so withProperty is stored as false.
    mHeard.push_back({key, pair.key, pair.value.boolValue, false, CFPlatformClock::NowNanoseconds() / 1'000'000});
}

size_t KTAVTestChangeObserver::Count(const std::string& name) const
{
    // Compares the property name from the pair, not the object ID that arrives as the separate key
    // argument.
    return static_cast<size_t>(
        std::count_if(mHeard.begin(), mHeard.end(), [&](const Heard& heard) { return heard.key == name; }));
}
