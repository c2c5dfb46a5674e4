#pragma once

#include "platform/objc/ObjCTypes.h"

// An object that can make a copy of itself.
class NSCopying {
public:
    virtual ~NSCopying() = default;
    virtual id copy() const = 0;
};
