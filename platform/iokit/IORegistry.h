#pragma once

#include "platform/corefoundation/CFDictionary.h"
#include "platform/iokit/IOKitLib.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The process-wide registry behind the IOKit stand-in. Stand-ins of other
// frameworks (the software GPU) publish their entries here; the IOKit calls
// look them up and hand out numbered handles.
class IORegistry {
public:
    static IORegistry& GetInstance();

    // Adds (or replaces) the entry with that ID. The properties are copied
    // key by key (values retained).
    void AddEntry(uint64_t entryID, const std::string& className, CFDictionaryRef properties);
    // Existing handles stay valid and keep reading the removed entry.
    void RemoveEntry(uint64_t entryID);
    bool HasEntry(uint64_t entryID) const;

    // A new handle with a count of 1, or IO_OBJECT_NULL when no entry has the ID.
    io_object_t OpenHandle(uint64_t entryID);
    kern_return_t RetainHandle(io_object_t handle);
    kern_return_t ReleaseHandle(io_object_t handle);
    // A new dictionary with the entry's properties; null for an unknown handle.
    CFMutableDictionaryRef CopyProperties(io_object_t handle) const;
    bool GetEntryID(io_object_t handle, uint64_t* entryID) const;

    // Handles given out and not yet released.
    size_t GetOpenHandleCount() const;

private:
    struct Entry {
        uint64_t id = 0;
        std::string className;
        // Owned; released when the last holder goes.
        CFMutableDictionaryRef properties = nullptr;
        ~Entry();
    };
    struct Handle {
        std::shared_ptr<Entry> entry;
        int32_t count = 0;
    };

    IORegistry() = default;

    mutable std::mutex mMutex;
    std::map<uint64_t, std::shared_ptr<Entry>> mEntries;
    std::map<io_object_t, Handle> mHandles;
    io_object_t mNextHandle = 1;
};
