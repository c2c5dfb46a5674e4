#include "platform/iokit/IORegistry.h"

#include "platform/corefoundation/CFDictionaryObject.h"

namespace {

// Copies every pair of source into a new dictionary.
CFMutableDictionaryRef CopyDictionary(CFDictionaryRef source)
{
    CFMutableDictionaryRef copy =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (source)
        source->ForEach([copy](CFTypeRef key, CFTypeRef value) { CFDictionarySetValue(copy, key, value); });
    return copy;
}

} // namespace

IORegistry::Entry::~Entry()
{
    CFRelease(properties);
}

IORegistry& IORegistry::GetInstance()
{
    // Never destroyed: handles may be released during exit.
    static IORegistry* const sRegistry = new IORegistry();
    return *sRegistry;
}

void IORegistry::AddEntry(uint64_t entryID, const std::string& className, CFDictionaryRef properties)
{
    auto entry = std::make_shared<Entry>();
    entry->id = entryID;
    entry->className = className;
    entry->properties = CopyDictionary(properties);
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries[entryID] = std::move(entry);
}

void IORegistry::RemoveEntry(uint64_t entryID)
{
    std::shared_ptr<Entry> removed;
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(entryID);
    if (it == mEntries.end())
        return;
    removed = std::move(it->second);
    mEntries.erase(it);
}

bool IORegistry::HasEntry(uint64_t entryID) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.count(entryID) != 0;
}

io_object_t IORegistry::OpenHandle(uint64_t entryID)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mEntries.find(entryID);
    if (it == mEntries.end())
        return IO_OBJECT_NULL;
    const io_object_t handle = mNextHandle++;
    if (mNextHandle == IO_OBJECT_NULL)
        mNextHandle = 1;
    mHandles[handle] = Handle{it->second, 1};
    return handle;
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
    std::shared_ptr<Entry> last;
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mHandles.find(handle);
    if (it == mHandles.end())
        return kIOReturnBadArgument;
    if (--it->second.count == 0) {
        last = std::move(it->second.entry);
        mHandles.erase(it);
    }
    return kIOReturnSuccess;
}

CFMutableDictionaryRef IORegistry::CopyProperties(io_object_t handle) const
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mHandles.find(handle);
        if (it == mHandles.end())
            return nullptr;
        entry = it->second.entry;
    }
    return CopyDictionary(entry->properties);
}

bool IORegistry::GetEntryID(io_object_t handle, uint64_t* entryID) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mHandles.find(handle);
    if (it == mHandles.end())
        return false;
    if (entryID)
        *entryID = it->second.entry->id;
    return true;
}

size_t IORegistry::GetOpenHandleCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mHandles.size();
}
