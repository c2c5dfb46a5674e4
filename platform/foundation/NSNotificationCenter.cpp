#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    static NSNotificationCenter center;
    return center;
}

void NSNotificationCenter::addObserver(const NSObjectPtr& observer, NSSelector selector,
                                       const NSNotificationName& name, const NSObject* sender)
{
    if (!observer || selector == nullptr)
        return;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->key = observer.get();
    registration->selector = selector;
    registration->name = name;
    registration->sender = sender;
    std::lock_guard<std::mutex> lock(mMutex);
    // Registrations of observers that went are dropped on the way.
    std::erase_if(mRegistrations, [](const auto& entry) { return entry->observer.expired(); });
    mRegistrations.push_back(std::move(registration));
}

void NSNotificationCenter::removeObserver(const NSObject* observer)
{
    std::vector<std::shared_ptr<Registration>> dropped;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = std::stable_partition(mRegistrations.begin(), mRegistrations.end(),
                                        [observer](const auto& entry) { return entry->key != observer; });
        dropped.assign(std::make_move_iterator(it), std::make_move_iterator(mRegistrations.end()));
        mRegistrations.erase(it, mRegistrations.end());
    }
    for (const auto& registration : dropped) {
        std::lock_guard<std::recursive_mutex> gate(registration->callGate);
        registration->removed = true;
    }
}

void NSNotificationCenter::postNotification(const NSNotification& notification)
{
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& registration : mRegistrations) {
            if (!registration->name.empty() && registration->name != notification.name())
                continue;
            if (registration->sender != nullptr && registration->sender != notification.object().get())
                continue;
            matching.push_back(registration);
        }
    }
    for (const auto& registration : matching) {
        std::lock_guard<std::recursive_mutex> gate(registration->callGate);
        if (registration->removed)
            continue;
        NSObjectPtr observer = registration->observer.lock();
        if (observer)
            registration->selector(observer.get(), notification);
    }
}

void NSNotificationCenter::postNotificationName(const NSNotificationName& name, const NSObjectPtr& sender)
{
    postNotification(NSNotification(name, sender));
}

void NSNotificationCenter::postNotificationName(const NSNotificationName& name, const NSObjectPtr& sender,
                                                std::shared_ptr<const NSMutableDictionary> userInfo)
{
    postNotification(NSNotification(name, sender, std::move(userInfo)));
}

size_t NSNotificationCenter::registrationCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<size_t>(std::count_if(mRegistrations.begin(), mRegistrations.end(),
                                             [](const auto& entry) { return !entry->observer.expired(); }));
}

size_t NSNotificationCenter::registrationCount(const NSObject* observer) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<size_t>(
        std::count_if(mRegistrations.begin(), mRegistrations.end(), [observer](const auto& entry) {
            return entry->key == observer && !entry->observer.expired();
        }));
}
