#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/corefoundation/CFStream.h"

// A stream of the stand-in. Concrete kinds move the bytes; the base keeps the
// open state, so every kind refuses to move bytes unless open.
class CFStreamObject : public CFObject {
public:
    explicit CFStreamObject(bool readable) : mReadable(readable) {}

    CFTypeID GetTypeID() const override { return mReadable ? CFReadStreamGetTypeID() : CFWriteStreamGetTypeID(); }

    bool IsReadable() const { return mReadable; }
    CFStreamStatus GetStatus() const { return mStatus; }
    bool Open();
    void Close();
    CFIndex Read(UInt8* buffer, CFIndex length);
    CFIndex Write(const UInt8* buffer, CFIndex length);

protected:
    virtual CFIndex ReadBytes(UInt8* buffer, CFIndex length);
    virtual CFIndex WriteBytes(const UInt8* buffer, CFIndex length);

private:
    bool mReadable;
    CFStreamStatus mStatus = kCFStreamStatusNotOpen;
};
