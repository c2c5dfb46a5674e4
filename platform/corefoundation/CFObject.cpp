/*
 * Counts references atomically and deletes the object with its last one.
 */
#include "platform/corefoundation/CFObject.h"

#include <cstdio>

void CFObject::Retain() const
{
    mRetainCount.fetch_add(1, std::memory_order_relaxed);
}

void CFObject::Release() const
{
    if (mImmortal)
        return;
    // fetch_sub returns the old count, so 1 means this was the last reference; acq_rel makes other
    // threads' earlier writes visible before the delete.
    if (mRetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::string CFObject::Describe() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "<CFType %p [type %lu]>", static_cast<const void*>(this), GetTypeID());
    return text;
}
