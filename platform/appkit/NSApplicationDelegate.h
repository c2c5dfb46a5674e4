/*
 * Offers launch and termination callbacks with empty bodies, so a delegate overrides just those it
 * needs and ignores the rest.
 */
#pragma once

#include "platform/foundation/NSNotification.h"

// What the application tells its delegate.
class NSApplicationDelegate {
public:
    virtual ~NSApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(const NSNotification& notification) { (void)notification; }
    virtual void applicationWillTerminate(const NSNotification& notification) { (void)notification; }
};
