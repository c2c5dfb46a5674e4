/*
 * Maps 16-byte UUID values to shared objects and back to bytes or text. Both creation calls end in
 * Intern, which keeps one process-wide table under a mutex, so equal bytes give the same pointer
 * from either call. The allocator arguments have no effect.
 */
#include "platform/corefoundation/CFUUID.h"

#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFUUIDObject.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

CFUUIDRef Intern(const CFUUIDBytes& bytes)
{
    // Neither static is deleted, so lookups still work while other statics are destroyed at exit.
    static std::mutex* const sMutex = new std::mutex();
    static auto* const sValues = new std::map<std::string, CFUUIDObject*>();
    // The explicit length keeps zero bytes in the key; a C-string key would stop at the first one
    // and merge distinct UUIDs.
    const std::string key(reinterpret_cast<const char*>(bytes.byte), sizeof(bytes.byte));
    std::lock_guard<std::mutex> lock(*sMutex);
    auto& slot = (*sValues)[key];
    // A new key starts with a null slot, and the lock is still held while it is filled, so two
    // threads cannot create rival objects.
    if (slot == nullptr)
        slot = new CFUUIDObject(bytes);
    return slot;
}

} // namespace

CFTypeID CFUUIDGetTypeID()
{
    return 0x55;
}

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, uint8_t byte0, uint8_t byte1, uint8_t byte2, uint8_t byte3,
                                         uint8_t byte4, uint8_t byte5, uint8_t byte6, uint8_t byte7, uint8_t byte8,
                                         uint8_t byte9, uint8_t byte10, uint8_t byte11, uint8_t byte12,
                                         uint8_t byte13, uint8_t byte14, uint8_t byte15)
{
    return Intern(CFUUIDBytes{{byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7, byte8, byte9, byte10, byte11,
                               byte12, byte13, byte14, byte15}});
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid)
{
    return uuid != nullptr ? uuid->GetBytes() : CFUUIDBytes{};
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes)
{
    return Intern(bytes);
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid)
{
    if (uuid == nullptr)
        return nullptr;
    return CFStringCreateWithCString(kCFAllocatorDefault, uuid->Describe().c_str(), kCFStringEncodingASCII);
}

bool CFUUIDBytesEqual(const CFUUIDBytes& a, const CFUUIDBytes& b)
{
    return std::memcmp(a.byte, b.byte, sizeof(a.byte)) == 0;
}
