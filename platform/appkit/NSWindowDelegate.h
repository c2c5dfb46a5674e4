#pragma once

#include "platform/foundation/NSNotification.h"

// What a window tells its delegate.
class NSWindowDelegate {
public:
    virtual ~NSWindowDelegate() = default;
    virtual void windowWillClose(const NSNotification& notification) { (void)notification; }
};
