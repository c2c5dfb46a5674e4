/*
 * Turns calls on untyped references into calls on CFObject, and settles null before any object is
 * touched.
 */
#include "platform/corefoundation/CFBase.h"

#include "platform/corefoundation/CFObject.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corefoundation/CFStringObject.h"

struct CFAllocatorObject {
    int kind;
};

namespace {
// Only its address counts: it gives kCFAllocatorNull a value that differs from the null pointer
// used as kCFAllocatorDefault.
constexpr CFAllocatorObject kNullAllocator{1};
} // namespace

const CFAllocatorRef kCFAllocatorNull = &kNullAllocator;

CFTypeRef CFRetain(CFTypeRef object)
{
    if (const CFObject* o = CFObjectFromRef(object))
        o->Retain();
    return object;
}

void CFRelease(CFTypeRef object)
{
    if (const CFObject* o = CFObjectFromRef(object))
        o->Release();
}

CFIndex CFGetRetainCount(CFTypeRef object)
{
    const CFObject* o = CFObjectFromRef(object);
    return o ? o->GetRetainCount() : 0;
}

CFTypeID CFGetTypeID(CFTypeRef object)
{
    const CFObject* o = CFObjectFromRef(object);
    return o ? o->GetTypeID() : 0;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (!a || !b)
        return false;
    // The same object is equal without asking it; otherwise the first object decides, and both are
    // known to be non-null here.
    return a == b || CFObjectFromRef(a)->Equals(*CFObjectFromRef(b));
}

CFStringRef CFCopyDescription(CFTypeRef object)
{
    const CFObject* o = CFObjectFromRef(object);
    if (!o)
        return nullptr;
    // Strings are copied directly, because the route below goes through a C string and would stop
    // at the first zero character.
    if (const auto* string = dynamic_cast<const CFStringObject*>(o))
        return CFStringCreateCopy(kCFAllocatorDefault, string);
    return CFStringCreateWithCString(kCFAllocatorDefault, o->Describe().c_str(), kCFStringEncodingUTF8);
}
