/*
 * Holds a share of the Metal device, so the device lives at least as long as the cache object made
 * for it.
 */
#pragma once

#include "platform/corefoundation/CFObject.h"

#include <memory>

class MTLDevice;

// A texture cache of one Metal device.
class CVMetalTextureCacheObject : public CFObject {
public:
    explicit CVMetalTextureCacheObject(std::shared_ptr<MTLDevice> device) : mDevice(std::move(device)) {}

    CFTypeID GetTypeID() const override;
    const std::shared_ptr<MTLDevice>& GetDevice() const { return mDevice; }

private:
    std::shared_ptr<MTLDevice> mDevice;
};
