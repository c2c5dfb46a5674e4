#include "platform/iokit/IOKitLib.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/iokit/IORegistry.h"

namespace {

CFStringRef EntryIDKey()
{
    return CFSTR("IORegistryEntryID");
}

} // namespace

CFMutableDictionaryRef IORegistryEntryIDMatching(uint64_t entryID)
{
    CFMutableDictionaryRef matching =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    const int64_t value = static_cast<int64_t>(entryID);
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
    CFDictionarySetValue(matching, EntryIDKey(), number);
    CFRelease(number);
    return matching;
}

io_service_t IOServiceGetMatchingService(mach_port_t, CFDictionaryRef matching)
{
    if (!matching)
        return IO_OBJECT_NULL;
    io_service_t service = IO_OBJECT_NULL;
    int64_t entryID = 0;
    const auto* number = static_cast<CFNumberRef>(CFDictionaryGetValue(matching, EntryIDKey()));
    if (number && CFGetTypeID(number) == CFNumberGetTypeID() && CFNumberGetValue(number, kCFNumberSInt64Type, &entryID))
        service = IORegistry::GetInstance().OpenHandle(static_cast<uint64_t>(entryID));
    CFRelease(matching);
    return service;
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
    return IORegistry::GetInstance().GetEntryID(entry, entryID) ? kIOReturnSuccess : kIOReturnBadArgument;
}

kern_return_t IOObjectRetain(io_object_t object)
{
    return IORegistry::GetInstance().RetainHandle(object);
}

kern_return_t IOObjectRelease(io_object_t object)
{
    return IORegistry::GetInstance().ReleaseHandle(object);
}
