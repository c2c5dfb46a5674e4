/*
 * Keeps the entries, the handle table and weak lists of registrations under one mutex. A handle
 * maps to a shared object and a count, so an entry taken out of the registry lives on while a
 * handle names it. Adding an entry fills the matching iterators, and an entry's messages go to its
 * interest registrations; in both cases the targets are collected under the lock and deliveries
 * are posted after it. The mutex is not recursive and an interest registration's destructor calls
 * ReleaseHandle, so the last reference to one must be dropped outside the lock.
 */
#include "platform/iokit/IORegistry.h"

#include "platform/corefoundation/CFDictionaryObject.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFStringObject.h"
#include "platform/iokit/IOInterestNotificationObject.h"
#include "platform/iokit/IOIteratorObject.h"
#include "platform/iokit/IONotificationPortObject.h"
#include "platform/iokit/IORegistryEntry.h"

#include <algorithm>

namespace {

// Null and values of other types read as empty text, so EntryMatches can pass any key through here
// without checking its type first.
std::string TextOf(CFTypeRef value)
{
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return std::string();
    return CFStringObject::UTF8Of(static_cast<CFStringRef>(value));
}

} // namespace

IORegistry& IORegistry::GetInstance()
{
    // Never destroyed: handles may be released during exit.
    static IORegistry* const sRegistry = new IORegistry();
    return *sRegistry;
}

void IORegistry::AddEntry(uint64_t entryID, const std::string& className, CFDictionaryRef properties,
                          const std::string& name, std::shared_ptr<IOUSBSimulatedDevice> device, int interfaceIndex)
{
    auto entry = std::make_shared<IORegistryEntry>(entryID, className, name, properties);
    entry->mUSBDevice = std::move(device);
    entry->mInterfaceIndex = interfaceIndex;
    std::vector<std::shared_ptr<IOIteratorObject>> toCall;
    // Every registration looked at is let go of after the lock: its owner may
    // have released it meanwhile, and its destructor releases handles.
    std::vector<std::shared_ptr<IOIteratorObject>> seen;
    std::shared_ptr<IORegistryEntry> replaced;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Numbers are handed out under the lock, and a replacement takes a new one, so adding an
        // ID again moves it to the end of the match order.
        entry->mSequence = mNextSequence++;
        auto& slot = mEntries[entryID];
        // A former entry with this ID is only moved out here and is let go of after the lock.
        // Handles opened on it keep reading it, and no termination message is sent for it.
        replaced = std::move(slot);
        slot = entry;
        for (auto it = mMatchingRegistrations.begin(); it != mMatchingRegistrations.end();) {
            std::shared_ptr<IOIteratorObject> registration = it->lock();
            if (!registration) {
                // The registration's object is gone, so its weak pointer is swept out during the
                // walk.
                it = mMatchingRegistrations.erase(it);
                continue;
            }
            ++it;
            seen.push_back(registration);
            if (!EntryMatches(*entry, registration->mMatching))
                continue;
            // Queued even when the registration is not armed: a match that comes before the
            // iterator has been drained waits there without a callback of its own.
            registration->mEntries.push_back(entry);
            if (registration->mArmed) {
                // Disarming lets one callback cover a burst. If two matches arrive before a drain,
                // the first posts the callback and the second is only appended; NextFromIterator
                // arms it again when it finds the iterator empty.
                registration->mArmed = false;
                toCall.push_back(registration);
            }
        }
    }
    for (const auto& registration : toCall) {
        std::shared_ptr<IONotificationPortObject> port = registration->mPort.lock();
        if (!port)
            continue;
        // A strong capture would keep the registration alive in the queue. With a weak one,
        // releasing the iterator before the run loop gets there cancels the callback.
        std::weak_ptr<IOIteratorObject> weak = registration;
        port->Post([weak] {
            // live holds the registration through the call, so the callback may release its own
            // iterator handle.
            if (std::shared_ptr<IOIteratorObject> live = weak.lock())
                if (!live->mPort.expired())
                    live->mCallback(live->mRefCon, live->mHandle);
        });
    }
}

std::shared_ptr<IORegistryEntry> IORegistry::TakeEntry(uint64_t entryID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(entryID);
    if (it == mEntries.end())
        return nullptr;
    // Moved out before the erase, so that the last reference is not dropped while the lock is
    // held.
    std::shared_ptr<IORegistryEntry> removed = std::move(it->second);
    mEntries.erase(it);
    return removed;
}

void IORegistry::RemoveEntry(uint64_t entryID)
{
    // Freed after the lock, like a released handle.
    TakeEntry(entryID);
}

void IORegistry::TerminateEntry(uint64_t entryID)
{
    // The entry leaves the map before the message is posted, so matching no longer finds it by the
    // time the callback runs, unless the ID was added again.
    if (std::shared_ptr<IORegistryEntry> removed = TakeEntry(entryID))
        Deliver(removed, kIOMessageServiceIsTerminated);
}

void IORegistry::SendMessage(uint64_t entryID, natural_t messageType)
{
    std::shared_ptr<IORegistryEntry> entry;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mEntries.find(entryID);
        if (it == mEntries.end())
            return;
        entry = it->second;
    }
    // Deliver takes mMutex itself, so the lock above must have ended. The local reference keeps
    // the entry alive if it is removed meanwhile.
    Deliver(entry, messageType);
}

void IORegistry::Deliver(const std::shared_ptr<IORegistryEntry>& entry, natural_t messageType)
{
    std::vector<std::shared_ptr<IOInterestNotificationObject>> targets;
    // Let go of after the lock, as in AddEntry: a registration's destructor
    // releases its service handle.
    std::vector<std::shared_ptr<IOInterestNotificationObject>> others;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mInterestRegistrations.begin(); it != mInterestRegistrations.end();) {
            std::shared_ptr<IOInterestNotificationObject> registration = it->lock();
            if (!registration) {
                it = mInterestRegistrations.erase(it);
                continue;
            }
            ++it;
            // Compared by object, not by ID: a registration made on an entry that was since
            // replaced under the same ID does not hear the new entry's messages.
            if (registration->mEntry == entry)
                targets.push_back(std::move(registration));
            else
                others.push_back(std::move(registration));
        }
    }
    for (const auto& registration : targets) {
        std::shared_ptr<IONotificationPortObject> port = registration->mPort.lock();
        if (!port)
            continue;
        std::weak_ptr<IOInterestNotificationObject> weak = registration;
        port->Post([weak, messageType] {
            // While live exists, so does the registration's own reference on mService, the handle
            // passed to the callback.
            if (std::shared_ptr<IOInterestNotificationObject> live = weak.lock())
                if (!live->mPort.expired())
                    live->mCallback(live->mRefCon, live->mService, messageType, nullptr);
        });
    }
}

bool IORegistry::HasEntry(uint64_t entryID) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.count(entryID) != 0;
}

// The caller must hold mMutex; taking it here would deadlock NextFromIterator, which is already
// inside it.
io_object_t IORegistry::OpenLocked(std::shared_ptr<IORegistryObject> object)
{
    // Matters once the 32-bit counter wraps: after 0xFFFFFFFF it becomes 0, which is the null
    // handle, so it moves to 1 and on past numbers still in use.
    while (mHandles.count(mNextHandle) != 0 || mNextHandle == IO_OBJECT_NULL)
        ++mNextHandle;
    const io_object_t handle = mNextHandle++;
    mHandles[handle] = Handle{std::move(object), 1};
    return handle;
}

io_object_t IORegistry::OpenHandle(uint64_t entryID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(entryID);
    if (it == mEntries.end())
        return IO_OBJECT_NULL;
    return OpenLocked(it->second);
}

io_object_t IORegistry::OpenObjectHandle(std::shared_ptr<IORegistryObject> object)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return OpenLocked(std::move(object));
}

kern_return_t IORegistry::RetainHandle(io_object_t handle)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mHandles.find(handle);
    if (it == mHandles.end())
        return kIOReturnBadArgument;
    ++it->second.count;
    return kIOReturnSuccess;
}

kern_return_t IORegistry::ReleaseHandle(io_object_t handle)
{
    // Freed after the lock: an object's destructor may release handles itself.
    std::shared_ptr<IORegistryObject> last;
    // Must stay declared after last: locals are destroyed in reverse order, so the mutex is
    // unlocked before the object dies. An interest registration re-enters this method from its
    // destructor and would otherwise block on the same mutex.
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mHandles.find(handle);
    if (it == mHandles.end())
        return kIOReturnBadArgument;
    if (--it->second.count == 0) {
        last = std::move(it->second.object);
        mHandles.erase(it);
    }
    return kIOReturnSuccess;
}

std::shared_ptr<IORegistryEntry> IORegistry::GetEntry(io_object_t handle) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mHandles.find(handle);
    if (it == mHandles.end())
        return nullptr;
    // Iterators and notifications share the handle table; a handle of theirs fails the cast and
    // gives null.
    return std::dynamic_pointer_cast<IORegistryEntry>(it->second.object);
}

CFMutableDictionaryRef IORegistry::CopyProperties(io_object_t handle) const
{
    std::shared_ptr<IORegistryEntry> entry = GetEntry(handle);
    if (!entry)
        return nullptr;
    CFMutableDictionaryRef copy =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The lock is already released here; the local entry reference keeps the properties alive even
    // if the registry drops the entry.
    entry->mProperties->ForEach([copy](CFTypeRef key, CFTypeRef value) { CFDictionarySetValue(copy, key, value); });
    return copy;
}

bool IORegistry::GetEntryID(io_object_t handle, uint64_t* entryID) const
{
    std::shared_ptr<IORegistryEntry> entry = GetEntry(handle);
    if (!entry)
        return false;
    if (entryID)
        *entryID = entry->mID;
    return true;
}

bool IORegistry::EntryMatches(const IORegistryEntry& entry, CFDictionaryRef matching)
{
    // named records that a class or an entry ID was among the keys. Without one the result is
    // false, so property keys alone select nothing. After a first mismatch, matches stays false
    // and the later comparisons are skipped.
    bool named = false;
    bool matches = true;
    matching->ForEach([&](CFTypeRef key, CFTypeRef value) {
        const std::string name = TextOf(key);
        if (name == kIOProviderClassKey) {
            named = true;
            matches = matches && TextOf(value) == entry.mClassName;
        } else if (name == "IORegistryEntryID") {
            named = true;
            int64_t id = 0;
            // The type check has to come before the value is read as a number. The cast undoes the
            // signed storage, so -1 matches the ID 0xFFFFFFFFFFFFFFFF.
            matches = matches && CFGetTypeID(value) == CFNumberGetTypeID() &&
                      CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &id) &&
                      static_cast<uint64_t>(id) == entry.mID;
        } else {
            matches = matches && CFEqual(CFDictionaryGetValue(entry.mProperties, key), value);
        }
    });
    return named && matches;
}

bool IORegistry::Match(CFDictionaryRef matching, std::vector<std::shared_ptr<IORegistryEntry>>& out) const
{
    out.clear();
    if (!matching)
        return false;
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& [id, entry] : mEntries)
        if (EntryMatches(*entry, matching))
            out.push_back(entry);
    // The map walks by ID, so appearance order has to be restored: entries added as 9 and then 4
    // are collected as 4, 9 and leave as 9, 4.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->mSequence < b->mSequence; });
    return true;
}

io_object_t IORegistry::NextFromIterator(io_iterator_t iterator)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mHandles.find(iterator);
    if (it == mHandles.end())
        return IO_OBJECT_NULL;
    // A handle of another kind fails the cast and looks to the caller like the end of an
    // iteration.
    auto* object = dynamic_cast<IOIteratorObject*>(it->second.object.get());
    if (object == nullptr)
        return IO_OBJECT_NULL;
    // Taking the last entry does not arm the callback; the call that finds nothing does. With two
    // entries waiting, that is the third call.
    if (object->mEntries.empty()) {
        // Drained: a first-match registration calls back at the next match.
        if (object->mIsNotification)
            object->mArmed = true;
        return IO_OBJECT_NULL;
    }
    std::shared_ptr<IORegistryEntry> entry = std::move(object->mEntries.front());
    object->mEntries.pop_front();
    // Opens a separate handle with a count of 1, even when other handles already name the same
    // entry.
    return OpenLocked(std::move(entry));
}

io_iterator_t IORegistry::AddMatchingNotification(const std::shared_ptr<IONotificationPortObject>& port,
                                                  CFDictionaryRef matching, IOServiceMatchingCallback callback,
                                                  void* refCon)
{
    std::vector<std::shared_ptr<IORegistryEntry>> present;
    Match(matching, present);
    auto registration = std::make_shared<IOIteratorObject>();
    registration->mIsNotification = true;
    // IOServiceAddMatchingNotification releases its reference right after this call, while later
    // AddEntry calls still compare against the dictionary. The iterator's destructor drops this
    // one.
    registration->mMatching = static_cast<CFDictionaryRef>(CFRetain(matching));
    registration->mPort = port;
    registration->mCallback = callback;
    registration->mRefCon = refCon;
    registration->mEntries.assign(present.begin(), present.end());
    std::lock_guard<std::mutex> lock(mMutex);
    // The handle table holds the lasting strong reference, since the list below is weak. Releasing
    // the handle for the last time therefore ends the registration.
    registration->mHandle = OpenLocked(registration);
    mMatchingRegistrations.push_back(registration);
    return registration->mHandle;
}

io_object_t IORegistry::AddInterestNotification(const std::shared_ptr<IONotificationPortObject>& port,
                                                io_service_t service, IOServiceInterestCallback callback,
                                                void* refCon)
{
    std::shared_ptr<IORegistryEntry> entry = GetEntry(service);
    // This extra reference belongs to the registration, so the caller may release its own and the
    // callback still gets an open handle.
    if (!entry || RetainHandle(service) != kIOReturnSuccess)
        return IO_OBJECT_NULL;
    auto registration = std::make_shared<IOInterestNotificationObject>();
    registration->mEntry = entry;
    registration->mService = service;
    registration->mPort = port;
    registration->mCallback = callback;
    registration->mRefCon = refCon;
    // Locked only now, because GetEntry and RetainHandle above take the same mutex.
    std::lock_guard<std::mutex> lock(mMutex);
    mInterestRegistrations.push_back(registration);
    return OpenLocked(registration);
}

// Counts handles, not references: one handle retained three times counts once.
size_t IORegistry::GetOpenHandleCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHandles.size();
}
