/*
 * Checks the arguments of the C dictionary calls for null and leaves the work to
 * CFDictionaryObject. Allocator, capacity and callback arguments have no effect.
 */
#include "platform/corefoundation/CFDictionary.h"

#include "platform/corefoundation/CFDictionaryObject.h"

CFTypeID CFDictionaryGetTypeID()
{
    return 18;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex, const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*)
{
    return new CFDictionaryObject();
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    // Turning null values away here keeps the null answer of CFDictionaryGetValue free to mean a
    // missing key.
    if (dictionary && key && value)
        dictionary->SetValue(key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
{
    if (dictionary && key)
        dictionary->RemoveValue(key);
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    return dictionary && key ? dictionary->GetValue(key) : nullptr;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key)
{
    // Relies on stored values being non-null, so one lookup is enough; a null dictionary or key
    // counts as not found.
    return CFDictionaryGetValue(dictionary, key) != nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
    return dictionary ? dictionary->GetCount() : 0;
}
