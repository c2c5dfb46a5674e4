/*
 * Gives objects dynamic dispatch, associated values, key-value access and observation, with
 * methods, getters, setters and relations looked up through objcClass(). A write through
 * setValueForKey brackets the setter with willChangeValueForKey and didChangeValueForKey, which
 * gather the old and new values and call the observers. Paths that cross a relation get a relay
 * registered on the related object, so changes deep in a chain travel back to the first owner.
 * Associated values, observations and bindings each have their own non-recursive mutex, and
 * outside code such as getters, observers and relations is called with those mutexes released.
 */
#include "platform/objc/NSObject.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace {

// Splits at the first dot only: "a.b.c" gives "a" and "b.c", and a plain "a" gives "a" and an
// empty rest, which callers read as "no further path".
std::pair<std::string, std::string> SplitKeyPath(const std::string& keyPath)
{
    const auto dot = keyPath.find('.');
    if (dot == std::string::npos)
        return {keyPath, {}};
    return {keyPath.substr(0, dot), keyPath.substr(dot + 1)};
}

// Only the address matters: it marks observations registered by relays, so that they can't be
// confused with a context chosen by other callers.
const char kRelayContext = 0;

} // namespace

// One registration of an observer. It is shared, so a notification working on a snapshot can still
// use an entry that has just been removed from the list.
struct NSObject::Observation {
    // Compared by address and never dereferenced, so an entry can be found even when the weak
    // reference below no longer locks, as in the observer's own destructor.
    const NSObject* observerKey = nullptr;
    std::weak_ptr<NSObject> observer;
    std::string keyPath;
    NSKeyValueObservingOptions options = 0;
    const void* context = nullptr;
    // Cleared on removal, so notifications that already hold this entry skip it.
    std::atomic<bool> live{true};
    // For a key path through a relation: the object that observes the rest
    // of the path on the related object, and that object; rewired under the
    // relay mutex when the relation changes.
    std::recursive_mutex relayMutex;
    // Owned here, because the related object's own observation holds the relay only weakly.
    std::shared_ptr<NSObject> relay;
    std::weak_ptr<NSObject> relayTarget;
    // Old values waiting for their didChangeValueForKey, used as a stack so nested changes pair
    // up; guarded by the owner's kvoMutex, not by relayMutex.
    std::vector<nlohmann::json> pendingOld;
};

struct NSObject::State {
    mutable std::mutex associatedMutex;
    std::map<const void*, std::any> associated;
    mutable std::mutex kvoMutex;
    std::vector<std::shared_ptr<Observation>> observations;
    mutable std::mutex bindingMutex;
    std::map<std::string, NSBindingInfo> bindings;
};

namespace {

// Hears the rest of a key path on a related object and tells the owner's
// observer, as a change of the whole path on the owner.
class KeyPathRelay : public NSObject {
public:
    // Weak, so a relay doesn't extend its owner's life; once the owner is going away the lock
    // fails and the change is dropped.
    std::weak_ptr<NSObject> owner;
    std::function<void(NSObject* owner, const nlohmann::json& change)> tell;

    void observeValueForKeyPath(const std::string&, NSObject*, const nlohmann::json& change,
                                const void* context) override
    {
        if (context != &kRelayContext)
            return;
        if (auto strongOwner = owner.lock())
            tell(strongOwner.get(), change);
    }
};

} // namespace

NSObject::NSObject() : mState(std::make_unique<State>()) {}

NSObject::~NSObject()
{
    // Associated values go first: they may be observers that look at us.
    std::map<const void*, std::any> associated;
    {
        std::lock_guard<std::mutex> lock(mState->associatedMutex);
        associated.swap(mState->associated);
    }
    // Done after the mutex is released: destroying a value may run code that asks this object for
    // an associated value, which would deadlock on the held mutex.
    associated.clear();
    std::vector<std::shared_ptr<Observation>> observations;
    {
        std::lock_guard<std::mutex> lock(mState->kvoMutex);
        observations.swap(mState->observations);
    }
    // Related objects may outlive this one, so their entries for our relays are taken off here.
    for (auto& observation : observations)
        detachRelay(*observation);
}

bool NSObject::respondsToSelector(const SEL& selector) const
{
    return objcClass()->instanceMethod(selector) != nullptr;
}

// Tries the class's own method, then the forwarding target, then forwardInvocation. The result
// tells whether the selector was handled; a method found with an empty implementation counts as
// handled and does nothing.
bool NSObject::performSelector(const SEL& selector, const std::vector<id>& arguments)
{
    if (auto method = objcClass()->instanceMethod(selector)) {
        IMP implementation = ObjCClass::ImplementationOf(*method);
        if (implementation)
            implementation(this, arguments);
        return true;
    }
    // A target that is this object is passed over, since performing the selector on it again would
    // recurse without end.
    if (id target = forwardingTargetForSelector(selector); target && target.get() != this)
        return target->performSelector(selector, arguments);
    return forwardInvocation(selector, arguments);
}

id NSObject::forwardingTargetForSelector(const SEL&)
{
    return nullptr;
}

std::optional<NSMethodSignature> NSObject::methodSignatureForSelector(const SEL& selector) const
{
    if (const std::shared_ptr<ObjCMethod> method = objcClass()->instanceMethod(selector))
        return NSMethodSignature{method->argumentCount};
    return std::nullopt;
}

bool NSObject::forwardInvocation(const SEL&, const std::vector<id>&)
{
    return false;
}

void NSObject::setAssociatedObject(const void* key, std::any value)
{
    // Declared before the lock so that it is destroyed after it: the replaced value's destructor
    // then runs with the mutex free. Passing an empty value just removes the entry.
    std::any previous;
    std::lock_guard<std::mutex> lock(mState->associatedMutex);
    auto it = mState->associated.find(key);
    if (it != mState->associated.end()) {
        previous = std::move(it->second);
        mState->associated.erase(it);
    }
    if (value.has_value())
        mState->associated.emplace(key, std::move(value));
}

std::any NSObject::associatedObject(const void* key) const
{
    std::lock_guard<std::mutex> lock(mState->associatedMutex);
    auto it = mState->associated.find(key);
    return it == mState->associated.end() ? std::any() : it->second;
}

nlohmann::json NSObject::valueForKey(const std::string& key)
{
    if (auto getter = objcClass()->getterForKey(key))
        return getter(*this);
    return valueForUndefinedKey(key);
}

void NSObject::setValueForKey(const nlohmann::json& value, const std::string& key)
{
    auto setter = objcClass()->setterForKey(key);
    if (!setter) {
        setValueForUndefinedKey(value, key);
        return;
    }
    // Asked once, so that the will and did calls stay paired even if the answer changes while the
    // setter runs.
    const bool notify = automaticallyNotifiesObserversForKey(key);
    if (notify)
        willChangeValueForKey(key);
    setter(*this, value);
    if (notify)
        didChangeValueForKey(key);
}

// A relation hands the rest of the path to the related object, and a null relation yields JSON
// null. Otherwise the rest is followed through the members of the first key's JSON value, where a
// missing member or a non-object also yields null.
nlohmann::json NSObject::valueForKeyPath(const std::string& keyPath)
{
    auto [first, rest] = SplitKeyPath(keyPath);
    if (rest.empty())
        return valueForKey(first);
    if (auto relation = objcClass()->relationForKey(first)) {
        id related = relation(*this);
        return related ? related->valueForKeyPath(rest) : nlohmann::json();
    }
    nlohmann::json value = valueForKey(first);
    // With rest "b.c", the first pass takes "b" and moves start to 2, the second takes "c" and
    // moves it to 4, past the size of 3, which ends the loop.
    for (size_t start = 0; start <= rest.size();) {
        const size_t dot = std::min(rest.find('.', start), rest.size());
        const std::string member = rest.substr(start, dot - start);
        if (!value.is_object() || !value.contains(member))
            return nullptr;
        // Copied out first, because the member lives inside the value that the next line replaces.
        nlohmann::json inner = value[member];
        value = std::move(inner);
        start = dot + 1;
    }
    return value;
}

// Follows the same route as valueForKeyPath. A write through a null relation is dropped without
// notice.
void NSObject::setValueForKeyPath(const nlohmann::json& value, const std::string& keyPath)
{
    auto [first, rest] = SplitKeyPath(keyPath);
    if (rest.empty()) {
        setValueForKey(value, first);
        return;
    }
    if (auto relation = objcClass()->relationForKey(first)) {
        if (id related = relation(*this))
            related->setValueForKeyPath(value, rest);
        return;
    }
    // A member inside a JSON value: the whole value of the first key is set.
    nlohmann::json whole = valueForKey(first);
    nlohmann::json* cursor = &whole;
    for (size_t start = 0; start <= rest.size();) {
        const size_t dot = std::min(rest.find('.', start), rest.size());
        // Anything that isn't an object on the way is replaced by one: setting "a.b.c" to 3 while
        // "a" holds 5 stores {"b":{"c":3}} in "a".
        if (!cursor->is_object())
            *cursor = nlohmann::json::object();
        cursor = &(*cursor)[rest.substr(start, dot - start)];
        start = dot + 1;
    }
    *cursor = value;
    // Going through setValueForKey runs the setter and notifies observers of the first key and of
    // paths inside it.
    setValueForKey(whole, first);
}

nlohmann::json NSObject::valueForUndefinedKey(const std::string&)
{
    return nullptr;
}

void NSObject::setValueForUndefinedKey(const nlohmann::json&, const std::string&) {}

bool NSObject::automaticallyNotifiesObserversForKey(const std::string&) const
{
    return true;
}

// A null observer or empty path is ignored. Repeated registrations are kept as separate entries:
// each is notified, and each needs its own removal.
void NSObject::addObserver(const id& observer, const std::string& keyPath, NSKeyValueObservingOptions options,
                           const void* context)
{
    if (!observer || keyPath.empty())
        return;
    auto observation = std::make_shared<Observation>();
    observation->observerKey = observer.get();
    observation->observer = observer;
    observation->keyPath = keyPath;
    observation->options = options;
    observation->context = context;
    {
        std::lock_guard<std::mutex> lock(mState->kvoMutex);
        mState->observations.push_back(observation);
    }
    // Runs without kvoMutex, since a relation may lead back to this same object, whose addObserver
    // takes that mutex again.
    attachRelay(observation);
}

bool NSObject::removeObserver(const NSObject* observer, const std::string& keyPath)
{
    return removeLastObservation(observer, keyPath, true, nullptr);
}

bool NSObject::removeObserver(const NSObject* observer, const std::string& keyPath, const void* context)
{
    return removeLastObservation(observer, keyPath, false, context);
}

// Removes at most one entry, the newest that matches, and returns false when there is none. With
// anyContext set, the context argument isn't looked at.
bool NSObject::removeLastObservation(const NSObject* observer, const std::string& keyPath, bool anyContext,
                                     const void* context)
{
    std::shared_ptr<Observation> removed;
    {
        std::lock_guard<std::mutex> lock(mState->kvoMutex);
        auto& list = mState->observations;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if ((*it)->observerKey == observer && (*it)->keyPath == keyPath &&
                (anyContext || (*it)->context == context)) {
                removed = *it;
                // A reverse iterator's base() points one element further on, so it is advanced
                // first to make base() name the matched entry itself.
                list.erase(std::next(it).base());
                break;
            }
        }
    }
    if (!removed)
        return false;
    // Set before the relay is detached, so a change arriving from the related object in between is
    // no longer passed on.
    removed->live.store(false);
    detachRelay(*removed);
    return true;
}

// Points the relay at the object the relation gives now. It is called on registration and again
// whenever the path's first key changes. Paths without a relation, such as those into a JSON
// value, need no relay, as setting the first key already reports them.
void NSObject::attachRelay(const std::shared_ptr<Observation>& observation)
{
    auto [first, rest] = SplitKeyPath(observation->keyPath);
    if (rest.empty())
        return;
    auto relation = objcClass()->relationForKey(first);
    if (!relation)
        return;
    std::lock_guard<std::recursive_mutex> lock(observation->relayMutex);
    // Leaves the previous target first, or the observer would go on hearing an object no longer
    // related. It locks relayMutex a second time, hence the recursive type.
    detachRelay(*observation);
    if (!observation->relay) {
        auto relay = std::make_shared<KeyPathRelay>();
        relay->owner = weak_from_this();
        // Held weakly because the observation owns the relay and the relay owns this function; a
        // strong reference would form a cycle that is never freed.
        std::weak_ptr<Observation> weakObservation = observation;
        relay->tell = [weakObservation](NSObject* owner, const nlohmann::json& change) {
            auto strong = weakObservation.lock();
            if (!strong || !strong->live.load())
                return;
            if (auto observer = strong->observer.lock())
                observer->observeValueForKeyPath(strong->keyPath, owner, change, strong->context);
        };
        observation->relay = relay;
    }
    id target = relation(*this);
    observation->relayTarget = target;
    // The rest may cross further relations: for "a.b.c" the object at "a" observes "b.c" and sets
    // up its own relay for "c". With a null relation nothing is observed until the first key
    // changes.
    if (target)
        target->addObserver(observation->relay, rest, observation->options, &kRelayContext);
}

// Stops listening to the current target, if it still exists. The relay itself stays, ready for the
// next attachRelay.
void NSObject::detachRelay(Observation& observation)
{
    std::lock_guard<std::recursive_mutex> lock(observation.relayMutex);
    if (!observation.relay)
        return;
    if (auto target = observation.relayTarget.lock())
        target->removeObserver(observation.relay.get(), SplitKeyPath(observation.keyPath).second, &kRelayContext);
    observation.relayTarget.reset();
}

// Tells whether a change of key can alter the value at keyPath: either key is the path's first
// part, or the class lists a path starting with key among those the first part depends on.
// Dependencies are followed one level deep.
bool NSObject::affects(const std::string& key, const std::string& keyPath) const
{
    const std::string first = SplitKeyPath(keyPath).first;
    if (first == key)
        return true;
    for (const auto& path : objcClass()->keyPathsForValuesAffecting(first))
        if (SplitKeyPath(path).first == key)
            return true;
    return false;
}

// Works on a copy of the list, so observers may add or remove observations while they are being
// notified, and the class lookups run without the mutex.
std::vector<std::shared_ptr<NSObject::Observation>> NSObject::affectedObservations(const std::string& key) const
{
    std::vector<std::shared_ptr<Observation>> snapshot;
    {
        std::lock_guard<std::mutex> lock(mState->kvoMutex);
        snapshot = mState->observations;
    }
    std::erase_if(snapshot, [&](const auto& observation) { return !affects(key, observation->keyPath); });
    return snapshot;
}

void NSObject::willChangeValueForKey(const std::string& key)
{
    for (const auto& observation : affectedObservations(key)) {
        if ((observation->options & NSKeyValueObservingOptionOld) == 0)
            continue;
        // Read before the mutex is taken, as the getter may call back into this object's
        // observation methods.
        nlohmann::json old = valueForKeyPath(observation->keyPath);
        std::lock_guard<std::mutex> lock(mState->kvoMutex);
        observation->pendingOld.push_back(std::move(old));
    }
}

void NSObject::didChangeValueForKey(const std::string& key)
{
    for (const auto& observation : affectedObservations(key)) {
        // The relation may now give another object, so the relay is moved before the observer is
        // told.
        if (SplitKeyPath(observation->keyPath).first == key)
            attachRelay(observation);
        nlohmann::json change = {{NSKeyValueChangeKindKey, NSKeyValueChangeSetting}};
        if (observation->options & NSKeyValueObservingOptionOld) {
            std::lock_guard<std::mutex> lock(mState->kvoMutex);
            // The newest entry belongs to the innermost change: after two nested willChange calls,
            // the first didChange takes the second value. When no old value was stored, the change
            // has no "old" entry.
            if (!observation->pendingOld.empty()) {
                change[NSKeyValueChangeOldKey] = std::move(observation->pendingOld.back());
                observation->pendingOld.pop_back();
            }
        }
        if (observation->options & NSKeyValueObservingOptionNew)
            change[NSKeyValueChangeNewKey] = valueForKeyPath(observation->keyPath);
        // Checked just before delivery, because an observer called earlier in this loop may have
        // removed this one.
        if (!observation->live.load())
            continue;
        if (auto observer = observation->observer.lock())
            observer->observeValueForKeyPath(observation->keyPath, this, change, observation->context);
    }
}

void NSObject::observeValueForKeyPath(const std::string&, NSObject*, const nlohmann::json&, const void*) {}

// Counts registrations, including relays from other objects' key paths and entries whose observer
// has died without being removed.
size_t NSObject::observationCount() const
{
    std::lock_guard<std::mutex> lock(mState->kvoMutex);
    return mState->observations.size();
}

// Records the binding for infoForBinding; it neither copies a value nor adds an observer. Binding
// the same name again replaces the earlier record.
void NSObject::bind(const std::string& binding, const id& observable, const std::string& keyPath,
                    std::optional<NSBindingOptions> options)
{
    NSBindingInfo info;
    info.observedObject = observable;
    info.observedKeyPath = keyPath.empty() ? nlohmann::json() : nlohmann::json(keyPath);
    info.options = std::move(options);
    std::lock_guard<std::mutex> lock(mState->bindingMutex);
    mState->bindings[binding] = std::move(info);
}

void NSObject::unbind(const std::string& binding)
{
    std::lock_guard<std::mutex> lock(mState->bindingMutex);
    mState->bindings.erase(binding);
}

// Returns a copy, so the caller can use it after the mutex is released; its observedObject must
// still be locked, as the model may be gone.
std::optional<NSBindingInfo> NSObject::infoForBinding(const std::string& binding) const
{
    std::lock_guard<std::mutex> lock(mState->bindingMutex);
    auto it = mState->bindings.find(binding);
    if (it == mState->bindings.end())
        return std::nullopt;
    return it->second;
}
