#pragma once

#include "platform/foundation/NSNotification.h"
#include "platform/objc/NSObject.h"

#include <memory>
#include <mutex>
#include <vector>

// The method a registration calls, with the observer it was registered for.
using NSSelector = void (*)(NSObject* observer, const NSNotification& notification);

// Delivers posted notifications to the observers registered for them,
// synchronously on the posting thread and in the order of registration.
// Observers are held weakly: one that is gone is never called. Once
// removeObserver returns, the observer's registrations are never called
// again, also not by a post running on another thread (the removal waits
// for a call already in progress, unless it is made from that very call).
class NSNotificationCenter {
public:
    static NSNotificationCenter& defaultCenter();

    NSNotificationCenter() = default;
    NSNotificationCenter(const NSNotificationCenter&) = delete;
    NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

    // An empty name matches every name; a null sender every sender. A null
    // observer or selector registers nothing.
    void addObserver(const NSObjectPtr& observer, NSSelector selector, const NSNotificationName& name,
                     const NSObject* sender);
    // Drops every registration of the observer.
    void removeObserver(const NSObject* observer);

    void postNotification(const NSNotification& notification);
    void postNotificationName(const NSNotificationName& name, const NSObjectPtr& sender);
    void postNotificationName(const NSNotificationName& name, const NSObjectPtr& sender,
                              std::shared_ptr<const NSMutableDictionary> userInfo);

    // The registrations whose observer is alive, in all or of one observer.
    size_t registrationCount() const;
    size_t registrationCount(const NSObject* observer) const;

private:
    struct Registration {
        std::weak_ptr<NSObject> observer;
        const NSObject* key = nullptr;
        NSSelector selector = nullptr;
        NSNotificationName name;
        const NSObject* sender = nullptr;
        // Held around each call; removal takes it to wait out a running call.
        std::recursive_mutex callGate;
        bool removed = false;
    };

    mutable std::mutex mMutex;
    std::vector<std::shared_ptr<Registration>> mRegistrations;
};
