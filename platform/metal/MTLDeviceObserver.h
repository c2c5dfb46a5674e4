#pragma once

#include "platform/metal/MTLTypes.h"

#include <functional>
#include <memory>

class MTLDevice;

using MTLDeviceNotificationHandler =
    std::function<void(const std::shared_ptr<MTLDevice>& device, const MTLDeviceNotificationName& name)>;

// The token of one registration for device notifications; the handler runs
// on the thread that posts the notification.
class MTLDeviceObserver {
public:
    explicit MTLDeviceObserver(MTLDeviceNotificationHandler handler) : mHandler(std::move(handler)) {}

    void Notify(const std::shared_ptr<MTLDevice>& device, const MTLDeviceNotificationName& name) const
    {
        if (mHandler)
            mHandler(device, name);
    }

private:
    MTLDeviceNotificationHandler mHandler;
};
