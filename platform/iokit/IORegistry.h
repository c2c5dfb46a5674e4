#pragma once

#include "platform/corefoundation/CFDictionary.h"
#include "platform/iokit/IOKitLib.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IORegistryEntry;
class IORegistryObject;
class IOIteratorObject;
class IOInterestNotificationObject;
class IONotificationPortObject;
class IOUSBSimulatedDevice;

// The process-wide registry behind the IOKit stand-in. Stand-ins of other
// frameworks (the software GPU) and the simulated USB bus publish their
// entries here; the IOKit calls look them up and hand out numbered handles.
// First-match registrations hear of entries added later; interest
// registrations hear of their entry's messages, among them its termination.
class IORegistry {
public:
    static IORegistry& GetInstance();

    // Adds (or replaces) the entry with that ID. The properties are copied
    // key by key (values retained). Tells the first-match registrations it matches.
    void AddEntry(uint64_t entryID, const std::string& className, CFDictionaryRef properties,
                  const std::string& name = std::string(), std::shared_ptr<IOUSBSimulatedDevice> device = nullptr,
                  int interfaceIndex = -1);
    // Existing handles stay valid and keep reading the removed entry.
    void RemoveEntry(uint64_t entryID);
    // Removes the entry and tells its interest registrations it terminated.
    void TerminateEntry(uint64_t entryID);
    // Sends a message to the entry's interest registrations.
    void SendMessage(uint64_t entryID, natural_t messageType);
    bool HasEntry(uint64_t entryID) const;

    // A new handle with a count of 1, or IO_OBJECT_NULL when no entry has the ID.
    io_object_t OpenHandle(uint64_t entryID);
    io_object_t OpenObjectHandle(std::shared_ptr<IORegistryObject> object);
    kern_return_t RetainHandle(io_object_t handle);
    kern_return_t ReleaseHandle(io_object_t handle);
    // A new dictionary with the entry's properties; null for an unknown handle.
    CFMutableDictionaryRef CopyProperties(io_object_t handle) const;
    bool GetEntryID(io_object_t handle, uint64_t* entryID) const;
    // The entry (null when the handle names none).
    std::shared_ptr<IORegistryEntry> GetEntry(io_object_t handle) const;

    // Every entry that matches, in order of appearance; false for a
    // dictionary that names no class and no entry ID.
    bool Match(CFDictionaryRef matching, std::vector<std::shared_ptr<IORegistryEntry>>& out) const;
    io_object_t NextFromIterator(io_iterator_t iterator);
    io_iterator_t AddMatchingNotification(const std::shared_ptr<IONotificationPortObject>& port,
                                          CFDictionaryRef matching, IOServiceMatchingCallback callback, void* refCon);
    io_object_t AddInterestNotification(const std::shared_ptr<IONotificationPortObject>& port, io_service_t service,
                                        IOServiceInterestCallback callback, void* refCon);
    // The listing of matching services fails with this code (0: it works).
    void SetMatchingFailure(IOReturn failure) { mMatchingFailure.store(failure); }
    IOReturn GetMatchingFailure() const { return mMatchingFailure.load(); }

    // Handles given out and not yet released.
    size_t GetOpenHandleCount() const;

private:
    struct Handle {
        std::shared_ptr<IORegistryObject> object;
        int32_t count = 0;
    };

    IORegistry() = default;
    static bool EntryMatches(const IORegistryEntry& entry, CFDictionaryRef matching);
    io_object_t OpenLocked(std::shared_ptr<IORegistryObject> object);
    // Takes the entry out of the registry; null when no entry has the ID.
    std::shared_ptr<IORegistryEntry> TakeEntry(uint64_t entryID);
    void Deliver(const std::shared_ptr<IORegistryEntry>& entry, natural_t messageType);

    mutable std::mutex mMutex;
    std::map<uint64_t, std::shared_ptr<IORegistryEntry>> mEntries;
    std::map<io_object_t, Handle> mHandles;
    std::vector<std::weak_ptr<IOIteratorObject>> mMatchingRegistrations;
    std::vector<std::weak_ptr<IOInterestNotificationObject>> mInterestRegistrations;
    io_object_t mNextHandle = 1;
    uint64_t mNextSequence = 1;
    std::atomic<IOReturn> mMatchingFailure{kIOReturnSuccess};
};
