#pragma once

#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/IORegistryObject.h"

#include <memory>

class IORegistryEntry;
class IONotificationPortObject;

// A general-interest registration for one entry. It keeps the service
// handle it was made for (retained), which its callback receives.
class IOInterestNotificationObject : public IORegistryObject {
public:
    // Releases the service handle.
    ~IOInterestNotificationObject() override;

    std::shared_ptr<IORegistryEntry> mEntry;
    io_service_t mService = IO_OBJECT_NULL;
    std::weak_ptr<IONotificationPortObject> mPort;
    IOServiceInterestCallback mCallback = nullptr;
    void* mRefCon = nullptr;
};
