#pragma once

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/objc/NSObject.h"

#include <memory>

#include <string>
#include <utility>

using NSNotificationName = std::string;

// One posted notification: its name, the object that sent it and its
// user-info dictionary (either may be null).
class NSNotification {
public:
    NSNotification(NSNotificationName name, NSObjectPtr object,
                   std::shared_ptr<const NSMutableDictionary> userInfo = nullptr)
        : mName(std::move(name)), mObject(std::move(object)), mUserInfo(std::move(userInfo))
    {
    }

    const NSNotificationName& name() const { return mName; }
    const NSObjectPtr& object() const { return mObject; }
    const std::shared_ptr<const NSMutableDictionary>& userInfo() const { return mUserInfo; }

private:
    NSNotificationName mName;
    NSObjectPtr mObject;
    std::shared_ptr<const NSMutableDictionary> mUserInfo;
};
