#pragma once

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFObject.h"
#include "platform/videotoolbox/VTSession.h"

#include <mutex>
#include <set>
#include <string>

// What compression and decompression sessions share: their property store
// (with the keys the session refuses) and the invalidated flag.
class VTSessionObject : public CFObject {
public:
    explicit VTSessionObject(std::set<std::string> refusedKeys);
    ~VTSessionObject() override;

    // The session behind a reference; null for anything else.
    static VTSessionObject* FromRef(VTSessionRef session);

    virtual OSStatus SetProperty(CFStringRef key, CFTypeRef value);
    // Retained; null when unset.
    CFTypeRef CopyProperty(CFStringRef key) const;
    // The stored number as a double or integer; fallback when unset or not a number.
    double GetDouble(CFStringRef key, double fallback) const;
    int64_t GetInteger(CFStringRef key, int64_t fallback) const;
    // The stored boolean; fallback when unset.
    bool GetBool(CFStringRef key, bool fallback) const;

    bool IsInvalidated() const;

protected:
    void MarkInvalidated();

private:
    mutable std::mutex mMutex;
    CFMutableDictionaryRef mProperties;
    const std::set<std::string> mRefusedKeys;
    bool mInvalidated = false;
};
