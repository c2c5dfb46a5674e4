#pragma once

#include "platform/objc/NSObject.h"

#include <string>
#include <utility>

using NSNotificationName = std::string;

// One posted notification: its name and the object that sent it (may be
// null).
class NSNotification {
public:
    NSNotification(NSNotificationName name, NSObjectPtr object) : mName(std::move(name)), mObject(std::move(object)) {}

    const NSNotificationName& name() const { return mName; }
    const NSObjectPtr& object() const { return mObject; }

private:
    NSNotificationName mName;
    NSObjectPtr mObject;
};
