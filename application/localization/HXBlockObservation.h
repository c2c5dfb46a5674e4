#pragma once

#include "application/localization/HXObserver.h"
#include "platform/objc/NSObject.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Key-value observing with blocks: observers kept on the observed object in
// its associated value "BKKeyValueObservers", under "<key path>_<identifier>".
// Add and remove on one thread; a removal on another thread still removes,
// but logs "***threading mismatch".
class HXBlockObservation {
public:
    // Replaces an observer stored earlier under the same key path and identifier.
    static void addObserverForKeyPath(const id& object, const std::string& keyPath, const std::string& identifier,
                                      HXObserver::Task task);
    // Under a new globally unique identifier, which it returns.
    static std::string addObserverForKeyPath(const id& object, const std::string& keyPath, HXObserver::Task task);
    static void addTaskObserver(const id& object, const NSObject& observing, const std::string& keyPath,
                                HXObserver::Task task);
    static void addTaskObserver(const id& object, const NSObject& observing, const std::vector<std::string>& keyPaths,
                                HXObserver::Task task);

    static void removeObserverForKeyPath(NSObject& object, const std::string& keyPath, const std::string& identifier);
    static void removeTaskObserver(NSObject& object, const NSObject& observing, const std::string& keyPath);
    static void removeTaskObserver(NSObject& object, const NSObject& observing,
                                   const std::vector<std::string>& keyPaths);
    static void removeAllBlockObservers(NSObject& object);
    // A copy of the observers by key; nothing when there are none.
    static std::optional<std::map<std::string, std::shared_ptr<HXObserver>>> blockObservationInfo(
        const NSObject& object);

    // "<class name>_<address in lower-case hexadecimal>".
    static std::string IdentifierOfObservingObject(const NSObject& observing);
    static std::string IdentifierFor(const std::string& className, uintptr_t address);
};
