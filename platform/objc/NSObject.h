#pragma once

#include "platform/objc/NSBindingInfo.h"
#include "platform/objc/NSKeyValueObserving.h"
#include "platform/objc/NSMethodSignature.h"
#include "platform/objc/ObjCClass.h"
#include "platform/objc/ObjCTypes.h"

#include <nlohmann/json.hpp>

#include <any>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The root of the platform's object classes. Objects are shared by
// std::shared_ptr; a weak reference tells whether one is still alive. Each
// object answers its runtime class (a subclass overrides objcClass), takes
// messages by selector name, has a recursive monitor lock, associated values
// by key, key-value coding and observing over JSON values, and the records
// of its bindings.
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject();
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject();

    virtual ObjCClass* objcClass() const { return ObjCClass::Root(); }
    const std::string& className() const { return objcClass()->name(); }
    virtual bool isEqual(const NSObject* other) const { return other == this; }

    // Messages by name: the class's method (or an inherited one) runs with
    // this object; otherwise the forwarding target, then forwardInvocation.
    // False when nothing took the message.
    virtual bool respondsToSelector(const SEL& selector) const;
    bool performSelector(const SEL& selector, const std::vector<id>& arguments = {});
    virtual id forwardingTargetForSelector(const SEL& selector);
    // The signature of the class's method for the selector; none when the
    // class has no such method.
    virtual std::optional<NSMethodSignature> methodSignatureForSelector(const SEL& selector) const;
    virtual bool forwardInvocation(const SEL& selector, const std::vector<id>& arguments);

    // The per-object recursive lock (the platform's synchronised sections).
    std::recursive_mutex& monitor() { return mMonitor; }

    // Associated values, retained and set atomically; an empty value removes
    // the key's entry.
    void setAssociatedObject(const void* key, std::any value);
    std::any associatedObject(const void* key) const;

    // Key-value coding over the keys the class registers. A dotted key path
    // walks through relations to other objects, then into JSON members.
    nlohmann::json valueForKey(const std::string& key);
    void setValueForKey(const nlohmann::json& value, const std::string& key);
    nlohmann::json valueForKeyPath(const std::string& keyPath);
    void setValueForKeyPath(const nlohmann::json& value, const std::string& keyPath);
    // Keys the class does not register: null, and a set that changes nothing.
    virtual nlohmann::json valueForUndefinedKey(const std::string& key);
    virtual void setValueForUndefinedKey(const nlohmann::json& value, const std::string& key);
    // Whether setValueForKey frames a registered setter with will/did change.
    virtual bool automaticallyNotifiesObserversForKey(const std::string& key) const;

    // Key-value observing. Observers are held weakly and told on the thread
    // that changes the value; contexts are compared by identity. An observer
    // may remove itself (or others) while it is told.
    void addObserver(const id& observer, const std::string& keyPath, NSKeyValueObservingOptions options,
                     const void* context);
    // Removes the latest matching registration; false when there is none.
    bool removeObserver(const NSObject* observer, const std::string& keyPath);
    bool removeObserver(const NSObject* observer, const std::string& keyPath, const void* context);
    void willChangeValueForKey(const std::string& key);
    void didChangeValueForKey(const std::string& key);
    virtual void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const nlohmann::json& change,
                                        const void* context);
    size_t observationCount() const;

    // Bindings: the record of what each binding name observes.
    void bind(const std::string& binding, const id& observable, const std::string& keyPath,
              std::optional<NSBindingOptions> options);
    void unbind(const std::string& binding);
    std::optional<NSBindingInfo> infoForBinding(const std::string& binding) const;

private:
    struct Observation;
    struct State;

    bool affects(const std::string& key, const std::string& keyPath) const;
    std::vector<std::shared_ptr<Observation>> affectedObservations(const std::string& key) const;
    // Removes the newest observation of the key path by the observer (with
    // that context unless anyContext); false when there is none.
    bool removeLastObservation(const NSObject* observer, const std::string& keyPath, bool anyContext,
                               const void* context);
    void attachRelay(const std::shared_ptr<Observation>& observation);
    static void detachRelay(Observation& observation);

    std::recursive_mutex mMonitor;
    std::unique_ptr<State> mState;
};

using NSObjectPtr = std::shared_ptr<NSObject>;
