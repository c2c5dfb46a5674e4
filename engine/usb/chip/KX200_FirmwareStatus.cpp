/*
 * Turns firmware status and version values into notifications. Both functions go through
 * PostOnMainQueue, so observers run later on the main queue, not inside the caller.
 */
#include "engine/usb/chip/KX200_FirmwareStatus.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <memory>
#include <string>

namespace {

void PostOnMainQueue(const char* key, int32_t value)
{
    // The key is copied into a string because the block runs after this function has returned.
    dispatch_async(dispatch_get_main_queue(), [key = std::string(key), value] {
        auto userInfo = std::make_shared<NSMutableDictionary>();
        userInfo->setObject(value, key);
        NSNotificationCenter::defaultCenter().postNotificationName(kKX200FirmwareStatusNotification, nullptr,
                                                                   std::move(userInfo));
    });
}

} // namespace

void KX200_PostFirmwareStatus(int32_t status)
{
    PostOnMainQueue(kKX200FirmwareStatusKey, status);
}

void KX200_PostUpdatedFirmwareVersion(int32_t version)
{
    PostOnMainQueue(kKX200UpdatedFirmwareVersionKey, version);
}
