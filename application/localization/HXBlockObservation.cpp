/*
 * Lets callers observe a key path with a task instead of an observer class of their own. Each
 * HXObserver is kept in a dictionary associated with the observed object, under key path plus
 * identifier, and removal needs the same pair again. The identifier is given by the caller,
 * generated, or derived from an observing object; all three ways of adding end in the first
 * addObserverForKeyPath. The dictionary exists from the first observer until the last is removed.
 */
#include "application/localization/HXBlockObservation.h"

#include "application/localization/HXAssociatedObjects.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/NSThread.h"

#include <cstdio>

namespace {

const std::string kObserversKey = "BKKeyValueObservers";

// Example: key path "title" and identifier "Foo_1a" give "title_Foo_1a".
std::string ObserverKey(const std::string& keyPath, const std::string& identifier)
{
    return keyPath + "_" + identifier;
}

// Null when nothing is observed on the object, as the associated value then defaults to an empty
// pointer.
std::shared_ptr<NSMutableDictionary> Observers(const NSObject& object)
{
    return HXAssociatedObjects::associatedValueForKey<std::shared_ptr<NSMutableDictionary>>(object, kObserversKey);
}

// Null as well when the entry holds another type, so callers need one test.
std::shared_ptr<HXObserver> ObserverIn(const std::any& entry)
{
    const auto* observer = std::any_cast<std::shared_ptr<HXObserver>>(&entry);
    return observer != nullptr ? *observer : nullptr;
}

// An ended thread counts as another thread.
void CheckThread(const HXObserver& observer)
{
    auto thread = observer.thread();
    if (!thread || thread != NSThread::currentThread())
        NSLog("***threading mismatch");
}

} // namespace

// The calling thread is recorded in the observer; removal compares against it and logs a mismatch.
void HXBlockObservation::addObserverForKeyPath(const id& object, const std::string& keyPath,
                                               const std::string& identifier, HXObserver::Task task)
{
    if (!object)
        return;
    auto observers = Observers(*object);
    if (!observers) {
        observers = std::make_shared<NSMutableDictionary>();
        HXAssociatedObjects::setAssociatedObject(*object, observers, kObserversKey);
    }
    auto observer = HXObserver::trampolineWithObservingObject(object, keyPath, NSThread::currentThread(),
                                                              std::move(task));
    // Adding again with the same key path and identifier replaces the earlier observer instead of
    // keeping both.
    observers->setObject(observer, ObserverKey(keyPath, identifier));
}

std::string HXBlockObservation::addObserverForKeyPath(const id& object, const std::string& keyPath,
                                                      HXObserver::Task task)
{
    // The caller has to keep this identifier, as it is needed to remove this observer singly.
    const std::string identifier = NSProcessInfo::processInfo().globallyUniqueString();
    addObserverForKeyPath(object, keyPath, identifier, std::move(task));
    return identifier;
}

// The identifier comes from the observing object, so an object has at most one task per key path
// here; a second one replaces the first.
void HXBlockObservation::addTaskObserver(const id& object, const NSObject& observing, const std::string& keyPath,
                                         HXObserver::Task task)
{
    addObserverForKeyPath(object, keyPath, IdentifierOfObservingObject(observing), std::move(task));
}

void HXBlockObservation::addTaskObserver(const id& object, const NSObject& observing,
                                         const std::vector<std::string>& keyPaths, HXObserver::Task task)
{
    // The task is copied for each key path, not moved, because the next round needs it again.
    for (const auto& keyPath : keyPaths)
        addTaskObserver(object, observing, keyPath, task);
}

void HXBlockObservation::removeObserverForKeyPath(NSObject& object, const std::string& keyPath,
                                                  const std::string& identifier)
{
    auto observers = Observers(object);
    if (!observers)
        return;
    const std::string key = ObserverKey(keyPath, identifier);
    // This local reference keeps the observer alive after its entry has left the dictionary.
    auto observer = ObserverIn(observers->objectForKey(key));
    if (!observer)
        return;
    // The task goes first, so nothing reaches it once removal has begun.
    observer->setTask(nullptr);
    const std::string observedKeyPath = observer->keyPath();
    observer->setObservee(nullptr);
    if (observedKeyPath != keyPath)
        return;
    CheckThread(*observer);
    observers->removeObjectForKey(key);
    // Dropping the emptied dictionary makes blockObservationInfo answer nullopt again, as before
    // the first observer.
    if (observers->count() == 0)
        HXAssociatedObjects::setAssociatedObject(object, std::any(), kObserversKey);
}

// Must be given the same observing object as on adding, since the identifier is rebuilt from it.
void HXBlockObservation::removeTaskObserver(NSObject& object, const NSObject& observing, const std::string& keyPath)
{
    removeObserverForKeyPath(object, keyPath, IdentifierOfObservingObject(observing));
}

void HXBlockObservation::removeTaskObserver(NSObject& object, const NSObject& observing,
                                            const std::vector<std::string>& keyPaths)
{
    for (const auto& keyPath : keyPaths)
        removeTaskObserver(object, observing, keyPath);
}

void HXBlockObservation::removeAllBlockObservers(NSObject& object)
{
    auto observers = Observers(object);
    if (!observers)
        return;
    for (const auto& [key, entry] : observers->entries()) {
        (void)key;
        // Tasks are cleared while the dictionary still holds the observers, so no task runs during
        // the release below. A wrong thread is logged but does not stop the removal.
        if (auto observer = ObserverIn(entry)) {
            observer->setTask(nullptr);
            CheckThread(*observer);
        }
    }
    // Releasing the dictionary releases the observers, which unregister.
    HXAssociatedObjects::setAssociatedObject(object, std::any(), kObserversKey);
}

// Answers a snapshot: later additions and removals do not show in it, and it keeps its observers
// alive while the caller holds it. No dictionary gives nullopt, not an empty map.
std::optional<std::map<std::string, std::shared_ptr<HXObserver>>> HXBlockObservation::blockObservationInfo(
    const NSObject& object)
{
    auto observers = Observers(object);
    if (!observers)
        return std::nullopt;
    std::map<std::string, std::shared_ptr<HXObserver>> copy;
    for (const auto& [key, entry] : observers->entries())
        if (auto observer = ObserverIn(entry))
            copy.emplace(key, observer);
    return copy;
}

// Identity is class name plus address, so two equal but distinct objects get different
// identifiers.
std::string HXBlockObservation::IdentifierOfObservingObject(const NSObject& observing)
{
    return IdentifierFor(observing.className(), reinterpret_cast<uintptr_t>(&observing));
}

std::string HXBlockObservation::IdentifierFor(const std::string& className, uintptr_t address)
{
    // Two hex digits per byte and the terminator: 17 characters for an 8-byte address. Class "Foo"
    // at 0x1a gives "Foo_1a", without leading zeros.
    char hex[2 * sizeof(uintptr_t) + 1];
    std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(address));
    return className + "_" + hex;
}
