#include "platform/videotoolbox/VTSessionObject.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/videotoolbox/VTTestingState.h"

VTSessionObject::VTSessionObject(std::set<std::string> refusedKeys)
    : mProperties(CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks)),
      mRefusedKeys(std::move(refusedKeys))
{
    VTTestingState::Get().SessionMade();
}

VTSessionObject::~VTSessionObject()
{
    CFRelease(mProperties);
    VTTestingState::Get().SessionGone();
}

VTSessionObject* VTSessionObject::FromRef(VTSessionRef session)
{
    return const_cast<VTSessionObject*>(dynamic_cast<const VTSessionObject*>(CFObjectFromRef(session)));
}

OSStatus VTSessionObject::SetProperty(CFStringRef key, CFTypeRef value)
{
    if (mRefusedKeys.count(VTTestingState::Text(key)) > 0)
        return kVTPropertyNotSupportedErr;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mInvalidated)
        return kVTInvalidSessionErr;
    if (value == nullptr)
        CFDictionaryRemoveValue(mProperties, key);
    else
        CFDictionarySetValue(mProperties, key, value);
    return 0;
}

CFTypeRef VTSessionObject::CopyProperty(CFStringRef key) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    CFTypeRef value = CFDictionaryGetValue(mProperties, key);
    return value != nullptr ? CFRetain(value) : nullptr;
}

namespace {

// Reads a retained value as a number of the given type and releases it;
// fallback when it is null or not a number.
template <typename Number>
Number TakeNumber(CFTypeRef value, CFNumberType type, Number fallback)
{
    Number number = fallback;
    if (value != nullptr && CFGetTypeID(value) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(value), type, &number);
    if (value != nullptr)
        CFRelease(value);
    return number;
}

} // namespace

double VTSessionObject::GetDouble(CFStringRef key, double fallback) const
{
    return TakeNumber(CopyProperty(key), kCFNumberDoubleType, fallback);
}

int64_t VTSessionObject::GetInteger(CFStringRef key, int64_t fallback) const
{
    return TakeNumber(CopyProperty(key), kCFNumberSInt64Type, fallback);
}

bool VTSessionObject::GetBool(CFStringRef key, bool fallback) const
{
    CFTypeRef value = CopyProperty(key);
    bool result = fallback;
    if (value != nullptr && CFGetTypeID(value) == CFBooleanGetTypeID())
        result = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
    if (value != nullptr)
        CFRelease(value);
    return result;
}

bool VTSessionObject::IsInvalidated() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mInvalidated;
}

void VTSessionObject::MarkInvalidated()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mInvalidated = true;
}
