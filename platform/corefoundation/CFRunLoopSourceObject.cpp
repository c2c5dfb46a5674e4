#include "platform/corefoundation/CFRunLoopSourceObject.h"

CFRunLoopSourceObject::CFRunLoopSourceObject(CFIndex order, const CFRunLoopSourceContext& context)
    : mOrder(order), mContext(context)
{
    if (mContext.retain != nullptr && mContext.info != nullptr)
        mContext.retain(mContext.info);
}

CFRunLoopSourceObject::~CFRunLoopSourceObject()
{
    if (mContext.release != nullptr && mContext.info != nullptr)
        mContext.release(mContext.info);
}

CFTypeID CFRunLoopSourceObject::GetTypeID() const
{
    return TypeID();
}

CFTypeID CFRunLoopSourceObject::TypeID()
{
    return 0x52;
}

void CFRunLoopSourceObject::Perform()
{
    std::lock_guard<std::recursive_mutex> lock(mPerformMutex);
    if (IsValid() && mContext.perform != nullptr)
        mContext.perform(mContext.info);
}

void CFRunLoopSourceObject::Invalidate()
{
    mValid.store(false, std::memory_order_release);
    // A callback in progress finishes before the caller goes on; the same
    // thread may invalidate from within its own callback.
    std::lock_guard<std::recursive_mutex> lock(mPerformMutex);
}
