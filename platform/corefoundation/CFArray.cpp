/*
 * Puts the C array calls on top of CFArrayObject and answers a null array as if it were empty.
 * Allocator, capacity and callback arguments have no effect.
 */
#include "platform/corefoundation/CFArray.h"

#include "platform/corefoundation/CFArrayObject.h"

CFTypeID CFArrayGetTypeID()
{
    return 19;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks*)
{
    auto* array = new CFArrayObject();
    // A null values pointer or a count of 0 or less gives an empty array.
    for (CFIndex i = 0; values != nullptr && i < count; ++i)
        array->Append(values[i]);
    return array;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks*)
{
    return new CFArrayObject();
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value)
{
    if (array != nullptr)
        array->Append(value);
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
    return array != nullptr ? array->GetCount() : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    return array != nullptr ? array->GetValue(index) : nullptr;
}
