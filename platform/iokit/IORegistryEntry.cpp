#include "platform/iokit/IORegistryEntry.h"

#include "platform/corefoundation/CFDictionaryObject.h"

IORegistryEntry::IORegistryEntry(uint64_t entryID, std::string className, std::string name,
                                 CFDictionaryRef properties)
    : mID(entryID), mClassName(std::move(className)), mName(std::move(name))
{
    mProperties =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (properties)
        properties->ForEach([this](CFTypeRef key, CFTypeRef value) { CFDictionarySetValue(mProperties, key, value); });
}

IORegistryEntry::~IORegistryEntry()
{
    CFRelease(mProperties);
}
