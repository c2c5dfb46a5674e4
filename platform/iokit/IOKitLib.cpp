/*
 * Implements the C-style registry calls as thin wrappers over the IORegistry singleton, which owns
 * the entries and the handles. The calls check arguments, settle who releases a matching
 * dictionary and turn lookups into return codes. Notification ports are kept here instead, in a
 * map under its own mutex, and callers hold the raw pointer that is the map's key. Calls that use
 * a port look that pointer up and work on the shared_ptr they find, so a concurrent destroy cannot
 * free the port under them. Some calls on an entry first ask its simulated USB device whether to
 * fail.
 */
#include "platform/iokit/IOKitLib.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/iokit/IOIteratorObject.h"
#include "platform/iokit/IONotificationPortObject.h"
#include "platform/iokit/IORegistry.h"
#include "platform/iokit/IORegistryEntry.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

CFStringRef EntryIDKey()
{
    return CFSTR("IORegistryEntryID");
}

// Ports by their reference; a port lives until destroyed.
std::mutex& PortsMutex()
{
    // Allocated once and never freed, like the map below, so port calls made during exit still
    // find both.
    static std::mutex* const sMutex = new std::mutex();
    return *sMutex;
}

std::map<IONotificationPortRef, std::shared_ptr<IONotificationPortObject>>& Ports()
{
    static auto* const sPorts = new std::map<IONotificationPortRef, std::shared_ptr<IONotificationPortObject>>();
    return *sPorts;
}

// Compares the pointer without dereferencing it, so null or an unregistered pointer just gives
// null. The returned shared_ptr keeps the port alive after the lock is dropped.
std::shared_ptr<IONotificationPortObject> FindPort(IONotificationPortRef port)
{
    std::lock_guard<std::mutex> lock(PortsMutex());
    auto it = Ports().find(port);
    return it != Ports().end() ? it->second : nullptr;
}

// Success is also the answer for a handle that names no entry and for an entry without a device;
// rejecting bad handles is left to the caller.
IOReturn CheckDevice(io_object_t handle, IOUSBSimulatedCall call)
{
    std::shared_ptr<IORegistryEntry> entry = IORegistry::GetInstance().GetEntry(handle);
    return entry && entry->mUSBDevice ? entry->mUSBDevice->Check(call) : kIOReturnSuccess;
}

} // namespace

CFMutableDictionaryRef IORegistryEntryIDMatching(uint64_t entryID)
{
    CFMutableDictionaryRef matching =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The ID travels as a signed number with the same bits: 0xFFFFFFFFFFFFFFFF is stored as -1,
    // and readers cast it back to uint64_t.
    const int64_t value = static_cast<int64_t>(entryID);
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
    CFDictionarySetValue(matching, EntryIDKey(), number);
    // The dictionary's value callbacks retained the number, so the creation reference is dropped.
    CFRelease(number);
    return matching;
}

CFMutableDictionaryRef IOServiceMatching(const char* name)
{
    if (name == nullptr)
        return nullptr;
    CFStringRef className = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
    if (className == nullptr)
        return nullptr;
    CFMutableDictionaryRef matching =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(matching, CFSTR("IOProviderClass"), className);
    CFRelease(className);
    return matching;
}

io_service_t IOServiceGetMatchingService(mach_port_t, CFDictionaryRef matching)
{
    if (!matching)
        return IO_OBJECT_NULL;
    io_service_t service = IO_OBJECT_NULL;
    int64_t entryID = 0;
    // The cast proves nothing about the value's type; the type check below has to come before
    // CFNumberGetValue.
    const auto* number = static_cast<CFNumberRef>(CFDictionaryGetValue(matching, EntryIDKey()));
    if (number && CFGetTypeID(number) == CFNumberGetTypeID() && CFNumberGetValue(number, kCFNumberSInt64Type, &entryID)) {
        service = IORegistry::GetInstance().OpenHandle(static_cast<uint64_t>(entryID));
    } else {
        std::vector<std::shared_ptr<IORegistryEntry>> found;
        // The matches are ordered by appearance, so front() is the earliest one still registered.
        if (IORegistry::GetInstance().Match(matching, found) && !found.empty())
            service = IORegistry::GetInstance().OpenObjectHandle(found.front());
    }
    // Reached on a miss as well, and only after the last use of the dictionary.
    CFRelease(matching);
    return service;
}

kern_return_t IOServiceGetMatchingServices(mach_port_t, CFDictionaryRef matching, io_iterator_t* existing)
{
    if (!matching)
        return kIOReturnBadArgument;
    IORegistry& registry = IORegistry::GetInstance();
    std::vector<std::shared_ptr<IORegistryEntry>> found;
    const bool named = registry.Match(matching, found);
    // Released before the remaining checks, so the failing returns below consume the caller's
    // reference too.
    CFRelease(matching);
    if (existing == nullptr)
        return kIOReturnBadArgument;
    *existing = IO_OBJECT_NULL;
    // A code set through SetMatchingFailure replaces the result of the match; *existing is already
    // null by then.
    if (const IOReturn failure = registry.GetMatchingFailure())
        return failure;
    if (!named)
        return kIOReturnBadArgument;
    // Finding nothing is still a success: the iterator is empty and its first IOIteratorNext
    // returns IO_OBJECT_NULL.
    auto iterator = std::make_shared<IOIteratorObject>();
    iterator->mEntries.assign(found.begin(), found.end());
    *existing = registry.OpenObjectHandle(std::move(iterator));
    return kIOReturnSuccess;
}

io_object_t IOIteratorNext(io_iterator_t iterator)
{
    return IORegistry::GetInstance().NextFromIterator(iterator);
}

kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry, CFMutableDictionaryRef* properties,
                                                CFAllocatorRef, IOOptionBits)
{
    if (!properties)
        return kIOReturnBadArgument;
    CFMutableDictionaryRef copy = IORegistry::GetInstance().CopyProperties(entry);
    if (!copy)
        return kIOReturnBadArgument;
    *properties = copy;
    return kIOReturnSuccess;
}

kern_return_t IORegistryEntryGetRegistryEntryID(io_registry_entry_t entry, uint64_t* entryID)
{
    if (!entryID)
        return kIOReturnBadArgument;
    // An unknown handle passes this check and is refused by GetEntryID below.
    if (const IOReturn failure = CheckDevice(entry, IOUSBSimulatedCall::GetRegistryEntryID))
        return failure;
    return IORegistry::GetInstance().GetEntryID(entry, entryID) ? kIOReturnSuccess : kIOReturnBadArgument;
}

kern_return_t IORegistryEntryGetName(io_registry_entry_t entry, io_name_t name)
{
    if (name == nullptr)
        return kIOReturnBadArgument;
    std::shared_ptr<IORegistryEntry> found = IORegistry::GetInstance().GetEntry(entry);
    if (!found)
        return kIOReturnBadArgument;
    if (const IOReturn failure = CheckDevice(entry, IOUSBSimulatedCall::GetRegistryName))
        return failure;
    // At most 127 bytes are copied: a 200-byte name gives a length of 127, and the terminator
    // lands on index 127, the last one.
    const size_t length = std::min<size_t>(found->mName.size(), sizeof(io_name_t) - 1);
    std::memcpy(name, found->mName.data(), length);
    name[length] = '\0';
    return kIOReturnSuccess;
}

kern_return_t IOObjectRetain(io_object_t object)
{
    return IORegistry::GetInstance().RetainHandle(object);
}

kern_return_t IOObjectRelease(io_object_t object)
{
    return IORegistry::GetInstance().ReleaseHandle(object);
}

IONotificationPortRef IONotificationPortCreate(mach_port_t)
{
    auto port = std::make_shared<IONotificationPortObject>();
    IONotificationPortRef ref = port.get();
    std::lock_guard<std::mutex> lock(PortsMutex());
    Ports()[ref] = std::move(port);
    return ref;
}

void IONotificationPortDestroy(IONotificationPortRef port)
{
    std::shared_ptr<IONotificationPortObject> removed;
    {
        std::lock_guard<std::mutex> lock(PortsMutex());
        auto it = Ports().find(port);
        if (it == Ports().end())
            return;
        removed = std::move(it->second);
        Ports().erase(it);
    }
    // Runs after PortsMutex is released, so the port's own mutex is not taken inside it. Erasing
    // the map's reference is not enough to stop deliveries, because a Perform pass may still hold
    // the port.
    removed->Invalidate();
}

CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef port)
{
    std::shared_ptr<IONotificationPortObject> found = FindPort(port);
    return found ? found->GetSource() : nullptr;
}

kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef port, const char* notificationType,
                                               CFDictionaryRef matching, IOServiceMatchingCallback callback,
                                               void* refCon, io_iterator_t* notification)
{
    if (!matching)
        return kIOReturnBadArgument;
    std::shared_ptr<IONotificationPortObject> found = FindPort(port);
    kern_return_t result = kIOReturnSuccess;
    if (!found || notification == nullptr || callback == nullptr || notificationType == nullptr ||
        std::strcmp(notificationType, kIOFirstMatchNotification) != 0)
        result = kIOReturnBadArgument;
    else
        *notification = IORegistry::GetInstance().AddMatchingNotification(found, matching, callback, refCon);
    // Reached for bad arguments too: a non-null dictionary is consumed whatever the result. A
    // successful registration has taken its own reference.
    CFRelease(matching);
    return result;
}

kern_return_t IOServiceAddInterestNotification(IONotificationPortRef port, io_service_t service,
                                               const char* interestType, IOServiceInterestCallback callback,
                                               void* refCon, io_object_t* notification)
{
    std::shared_ptr<IONotificationPortObject> found = FindPort(port);
    if (!found || notification == nullptr || callback == nullptr || interestType == nullptr ||
        std::strcmp(interestType, kIOGeneralInterest) != 0)
        return kIOReturnBadArgument;
    // Asked before anything is registered, so a refusal leaves nothing to undo.
    if (const IOReturn failure = CheckDevice(service, IOUSBSimulatedCall::AddInterestNotification))
        return failure;
    const io_object_t object = IORegistry::GetInstance().AddInterestNotification(found, service, callback, refCon);
    // Null means that the handle names no registry entry, for example because it belongs to an
    // iterator; *notification is then left untouched.
    if (object == IO_OBJECT_NULL)
        return kIOReturnBadArgument;
    *notification = object;
    return kIOReturnSuccess;
}
